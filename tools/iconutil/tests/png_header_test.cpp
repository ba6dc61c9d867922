/*
 * Feeds read_png_size a table of whole, cut and altered images, each paired with the size it must
 * return or with nothing for a refusal, then checks has_png_signature alone.
 */
#include "common/png_header.hpp"

#include <gtest/gtest.h>

#include "png_fixture.hpp"

namespace vellmark {
namespace {

std::string be32(std::uint32_t value) {
  // Built from four chars, so be32(0) is four zero bytes, not an empty string, and replacing a
  // field keeps later offsets in place.
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

TEST(PngHeader, ReadsTheSizeFromIhdrAndRefusesWhatIsNotAPngHeader) {
  const std::string png = tools::testing::rgba_png(3, 5);
  std::string other_chunk = png;
  other_chunk.replace(12, 4, "IDAT");
  std::string bad_signature = png;
  bad_signature[1] = 'p';
  std::string zero_width = png;
  // Width fills bytes 16 to 19 and height 20 to 23, so 24 bytes suffice and 23 must fail.
  zero_width.replace(16, 4, be32(0));
  std::string zero_height = png;
  zero_height.replace(20, 4, be32(0));
  const struct {
    const char* name;
    std::string bytes;
    // 70001 is 0x00011171: losing the upper two bytes would give 4465.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  } cases[] = {
      {"a PNG", png, std::pair{3u, 5u}},
      {"a wide PNG", tools::testing::rgba_png(70001, 3), std::pair{70001u, 3u}},
      {"header only", png.substr(0, 24), std::pair{3u, 5u}},
      {"empty", "", std::nullopt},
      {"signature only", png.substr(0, 8), std::nullopt},
      {"cut inside the height", png.substr(0, 23), std::nullopt},
      {"first chunk not IHDR", other_chunk, std::nullopt},
      {"signature changed", bad_signature, std::nullopt},
      {"zero width", zero_width, std::nullopt},
      {"zero height", zero_height, std::nullopt},
      {"a BMP", tools::testing::bmp_bytes(), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto size = read_png_size(c.bytes);
    const auto pair = size ? std::optional(std::pair{size->width, size->height}) : std::nullopt;
    EXPECT_EQ(pair, c.size) << c.name;
  }
  EXPECT_FALSE(has_png_signature(bad_signature));
  // Eight bytes are enough here, though read_png_size refuses them.
  EXPECT_TRUE(has_png_signature(png.substr(0, 8)));
}

}  // namespace
}  // namespace vellmark
