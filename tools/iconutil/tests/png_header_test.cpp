#include "tools/iconutil/png_header.hpp"

#include <gtest/gtest.h>

#include "png_fixture.hpp"

namespace vellmark::tools {
namespace {

TEST(PngHeader, ReadsSizeFromIhdr) {
  const auto size = read_png_size(testing::rgba_png(70001, 3));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 70001u);
  EXPECT_EQ(size->height, 3u);
}

TEST(PngHeader, RejectsWhatIsNotAPngHeader) {
  const std::string png = testing::rgba_png(4, 4);
  std::string other_chunk = png;
  other_chunk.replace(12, 4, "IDAT");
  std::string bad_signature = png;
  bad_signature[1] = 'p';
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"signature only", png.substr(0, 8)},
      {"cut inside IHDR", png.substr(0, 23)},
      {"first chunk not IHDR", other_chunk},
      {"signature changed", bad_signature},
      {"bitmap", testing::bmp_bytes()},
  };
  for (const auto& c : cases) EXPECT_FALSE(read_png_size(c.bytes)) << c.name;
  EXPECT_FALSE(has_png_signature(bad_signature));
  EXPECT_TRUE(has_png_signature(png.substr(0, 8)));
}

}  // namespace
}  // namespace vellmark::tools
