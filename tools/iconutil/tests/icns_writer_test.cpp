/*
 * Compares write_icns output byte for byte with files spelled out by hand, and checks that bad
 * types are refused.
 */
#include "tools/iconutil/icns_writer.hpp"

#include <gtest/gtest.h>

namespace vellmark::tools {
namespace {

TEST(IcnsWriter, LaysOutHeaderAndElementsBigEndian) {
  const Result<std::string> file = write_icns({{"icp4", "abc"}, {"ic10", std::string(300, 'x')}});
  ASSERT_TRUE(file) << file.error();
  std::string expected("icns\x00\x00\x01\x47", 8);  // 8 + 11 + 308 = 327
  // The data is a separate literal because "\x0babc" would be read as one long hex escape.
  expected += std::string("icp4\x00\x00\x00\x0b", 8) + "abc";
  expected += std::string("ic10\x00\x00\x01\x34", 8) + std::string(300, 'x');
  EXPECT_EQ(*file, expected);
}

TEST(IcnsWriter, EmptyFileIsJustTheHeader) {
  const Result<std::string> file = write_icns({});
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, std::string("icns\x00\x00\x00\x08", 8));
}

TEST(IcnsWriter, RefusesTypesNotFourCharactersLong) {
  for (const char* type : {"", "ic0", "ic100"}) {
    // The bad type comes second, so checking only the first element would not pass.
    const Result<std::string> file = write_icns({{"icp4", "a"}, {type, "b"}});
    ASSERT_FALSE(file) << type;
    EXPECT_FALSE(file.error().empty()) << type;
  }
}

}  // namespace
}  // namespace vellmark::tools
