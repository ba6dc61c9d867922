#include "desktop/icns_reader.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "png_fixture.hpp"
#include "tools/iconutil/icns_writer.hpp"

namespace vellmark::desktop {
namespace {

using tools::testing::bmp_bytes;
using tools::testing::rgba_png;

std::string be32(std::uint32_t value) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
  return out;
}

std::string written_icns(const std::vector<tools::IcnsElement>& elements) {
  const Result<std::string> file = tools::write_icns(elements);
  if (!file) {
    ADD_FAILURE() << file.error();
    return "";
  }
  return *file;
}

// The bytes in a heap block of exactly their size, so a read one past the end
// is caught by a memory checker instead of landing in a string's terminator.
std::optional<std::vector<IcnsElement>> read_exact(std::string_view bytes) {
  const auto copy = std::make_unique<char[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return read_icns(std::string_view(copy.get(), bytes.size()));
}

TEST(IcnsReader, ReadsBackWhatOurWriterWrote) {
  const std::vector<tools::IcnsElement> written = {
      {"icp4", rgba_png(16, 16)}, {"ic07", rgba_png(128, 128)}, {"TOC ", ""}, {"ic10", "x"}};
  const auto read = read_exact(written_icns(written));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ((*read)[i].type, written[i].type) << i;
    EXPECT_EQ((*read)[i].data, written[i].data) << i;
  }
}

TEST(IcnsReader, AFileWithNoElementsIsEmpty) {
  const auto read = read_exact(written_icns({}));
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->empty());
}

TEST(IcnsReader, RefusesMalformedFiles) {
  // One element of 3 data bytes: 8 + 11 = 19 bytes in all.
  const std::string valid = "icns" + be32(19) + "ic07" + be32(11) + "abc";
  ASSERT_TRUE(read_exact(valid));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"shorter than the header", "icns" + be32(8).substr(0, 3)},
      {"wrong magic", "ICNS" + valid.substr(4)},
      {"total says more than there is", "icns" + be32(20) + valid.substr(8)},
      {"total says less than there is", "icns" + be32(18) + valid.substr(8)},
      {"total at the 32-bit limit", "icns" + be32(0xffffffff) + valid.substr(8)},
      {"element length below its header", "icns" + be32(19) + "ic07" + be32(7) + "abc"},
      {"element length zero", "icns" + be32(19) + "ic07" + be32(0) + "abc"},
      {"element runs past the end", "icns" + be32(19) + "ic07" + be32(12) + "abc"},
      {"element length at the 32-bit limit", "icns" + be32(19) + "ic07" + be32(0xffffffff) + "abc"},
      {"half an element header after the last element", "icns" + be32(23) + valid.substr(8) + "ic08"},
  };
  for (const auto& c : cases) EXPECT_FALSE(read_exact(c.bytes)) << c.name;
}

TEST(IcnsReader, AFileOfMoreElementsThanOursEverHoldIsRefused) {
  // Empty elements, eight bytes each: a 64 MiB file of them is eight million.
  const auto of = [](std::size_t count) {
    std::string body;
    for (std::size_t i = 0; i < count; ++i) body += "ic07" + be32(8);
    return "icns" + be32(static_cast<std::uint32_t>(8 + body.size())) + body;
  };
  const auto most = read_exact(of(icns_element_limit));
  ASSERT_TRUE(most);
  EXPECT_EQ(most->size(), icns_element_limit);
  EXPECT_FALSE(read_exact(of(icns_element_limit + 1)));
  EXPECT_FALSE(read_icns(of(1 << 20)));
}

TEST(IcnsReader, EveryCutOfAFileIsRefusedUnlessItEndsOnAnElement) {
  // The stated total is made to agree with the cut, so only the element
  // walk can notice that the last element is incomplete.
  const std::string file = written_icns({{"icp4", "0123456789"}, {"ic11", "abcdef"}});
  const std::size_t first_end = 8 + 8 + 10;
  for (std::size_t cut = 8; cut < file.size(); ++cut) {
    const std::string bytes = "icns" + be32(static_cast<std::uint32_t>(cut)) + file.substr(8, cut - 8);
    const auto read = read_exact(bytes);
    if (cut == 8 || cut == first_end) {
      ASSERT_TRUE(read) << cut;
      EXPECT_EQ(read->size(), cut == 8 ? 0u : 1u) << cut;
    } else {
      EXPECT_FALSE(read) << cut;
    }
  }
}

TEST(SquarePngs, KeepsTheFirstSquarePngOfEachSide) {
  // Trailing bytes tell apart two images of the same size.
  const std::string first32 = rgba_png(32, 32) + "first";
  const std::string second32 = rgba_png(32, 32) + "second";
  const std::string p128 = rgba_png(128, 128);
  const std::vector<IcnsElement> elements = {
      {"ic11", first32},
      {"is32", bmp_bytes()},                       // an older raw format
      {"ic08", std::string("\0\0\0\x0cjP  ", 8)},  // JPEG 2000, not PNG
      {"icp5", second32},
      {"ic07", p128},
      {"ic13", rgba_png(256, 128)},  // not square
  };
  const std::map<std::uint32_t, std::string> expected = {{32, first32}, {128, p128}};
  EXPECT_EQ(square_pngs(elements), expected);
}

}  // namespace
}  // namespace vellmark::desktop
