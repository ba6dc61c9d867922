// The quick decoder against libpng: where it takes a file it must give
// libpng's bytes, and where it leaves one, sips must answer exactly as
// libpng alone would.
#include "plain_png.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "png_codec.hpp"
#include "png_fixture.hpp"

namespace vellmark::tools {
namespace {

using testing::PngPicture;

constexpr std::uint32_t max_side = 16384;

// Pixels that vary in every byte, so the Paeth filter chooses each of its
// three neighbours somewhere, in both halves of 16-bit samples.
PngPicture varied(std::uint32_t width, std::uint32_t height, std::uint8_t depth, testing::PngColorType type) {
  PngPicture picture{width, height, depth, type, {}, {}};
  const std::size_t bytes = std::size_t{width} * height * (type == testing::png_rgba ? 4 : 3) * depth / 8;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < bytes; ++i) {
    state = state * 1103515245 + 12345;
    // A gradient with noise on it, as in a photograph; few distinct values,
    // so that the Paeth filter's ties, where the order of choice matters,
    // come up often.
    picture.pixels.push_back(static_cast<char>((i / 16) + 2 * (state >> 29)));
  }
  return picture;
}

// Every row as 8-bit RGBA, or the reader's error.
std::string decode(const std::string& png, PngDecoder decoder) {
  PngRowReader reader(png, decoder);
  if (!reader.error().empty()) return reader.error();
  std::string out(static_cast<std::size_t>(reader.width()) * reader.height() * 4, '\0');
  for (int y = 0; y < reader.height(); ++y) {
    if (!reader.read_row(reinterpret_cast<std::uint8_t*>(out.data()) + std::size_t{4} * reader.width() * y)) {
      return reader.error();
    }
  }
  return reader.finish() ? out : reader.error();
}

std::string decode_with_libpng(const std::string& png) { return decode(png, PngDecoder::libpng_only); }

std::string decode_plain(PlainPngRows& rows) {
  std::string out(static_cast<std::size_t>(rows.width()) * rows.height() * 4, '\0');
  for (int y = 0; y < rows.height(); ++y) {
    rows.read_row(reinterpret_cast<std::uint8_t*>(out.data()) + std::size_t{4} * rows.width() * y);
  }
  return out;
}

// Where the chunks after the signature and the header chunk begin.
constexpr std::size_t after_header = 8 + 25;

std::uint32_t be32_at(const std::string& png, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(png[at + i]);
  return value;
}

// Where the first chunk of the type begins.
std::size_t find_chunk(const std::string& png, std::string_view type) { return png.find(type) - 4; }

// The chunk at `chunk_at` with its CRC put right after a change.
std::string set_crc(std::string png, std::size_t chunk_at) {
  const std::uint32_t length = be32_at(png, chunk_at);
  const auto crc =
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + chunk_at + 4), 4 + length));
  for (int i = 0; i < 4; ++i) png[chunk_at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

TEST(PlainPng, GivesLibpngsBytesForEveryDepthLayoutAndFilter) {
  struct Case {
    const char* name;
    std::string png;
  };
  // Split pixel data and ancillary chunks on either side are taken too.
  const std::string rgba16 = testing::encode_filtered_png(varied(13, 11, 16, testing::png_rgba));
  const std::size_t idat = find_chunk(rgba16, "IDAT");
  const std::string compressed = rgba16.substr(idat + 8, rgba16.size() - idat - 8 - 4 - 12);
  const std::string split =
      rgba16.substr(0, after_header) + testing::png_chunk("gAMA", std::string("\0\0\xb1\x8f", 4)) +
      testing::png_chunk("IDAT", compressed.substr(0, 5)) + testing::png_chunk("IDAT", compressed.substr(5, 40)) +
      testing::png_chunk("IDAT", compressed.substr(45)) + testing::png_chunk("tEXt", "a\0b") +
      testing::png_chunk("IEND", "");
  const Case cases[] = {
      {"rgb 8-bit", testing::encode_filtered_png(varied(13, 11, 8, testing::png_rgb))},
      {"rgba 8-bit", testing::encode_filtered_png(varied(13, 11, 8, testing::png_rgba))},
      {"rgb 16-bit", testing::encode_filtered_png(varied(13, 11, 16, testing::png_rgb))},
      {"rgba 16-bit", rgba16},
      {"one column", testing::encode_filtered_png(varied(1, 6, 16, testing::png_rgb))},
      {"one row", testing::encode_filtered_png(varied(9, 1, 8, testing::png_rgba))},
      {"split pixel data, ancillary chunks", split},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<PlainPngRows> rows = PlainPngRows::open(c.png, max_side);
    ASSERT_TRUE(rows);
    const std::string want = decode_with_libpng(c.png);
    ASSERT_EQ(want.size(), static_cast<std::size_t>(rows->width()) * rows->height() * 4) << want;
    EXPECT_EQ(decode_plain(*rows), want);
  }
}

// Every 16-bit value scales to the byte libpng makes of it.
TEST(PlainPng, ScalesSixteenBitSamplesAsLibpngDoes) {
  PngPicture picture{256, 256, 16, testing::png_rgb, {}, {}};
  for (std::uint32_t v = 0; v < 65536; ++v) {
    for (int c = 0; c < 3; ++c) picture.pixels += {static_cast<char>(v >> 8), static_cast<char>(v)};
  }
  const std::string png = testing::encode_png(picture);
  const std::unique_ptr<PlainPngRows> rows = PlainPngRows::open(png, max_side);
  ASSERT_TRUE(rows);
  EXPECT_EQ(decode_plain(*rows), decode_with_libpng(png));
}

// What the quick decoder leaves to libpng: other kinds of picture, and any
// file with something wrong or unusual in it. sips answers for those as
// libpng alone would, pixels or error alike.
TEST(PlainPng, LeavesToLibpngWhatItDoesNotTake) {
  const std::string good = testing::encode_filtered_png(varied(6, 5, 8, testing::png_rgba));
  const std::size_t idat = find_chunk(good, "IDAT");
  const std::size_t iend = find_chunk(good, "IEND");
  const std::string body = good.substr(after_header, iend - after_header);

  std::string bad_ancillary_crc =
      good.substr(0, after_header) + testing::png_chunk("tEXt", "a\0b") + body + testing::png_chunk("IEND", "");
  bad_ancillary_crc[after_header + 8] ^= 1;
  std::string damaged = good;
  damaged[idat + 8 + 4] ^= 0x10;
  damaged = set_crc(damaged, idat);
  std::string bad_filter = testing::encode_png(varied(6, 5, 8, testing::png_rgba));
  {
    // Inflate, set the third row's filter type to 5, deflate again.
    std::string raw(5 * 25, '\0');
    uLongf raw_size = raw.size();
    const std::size_t at = find_chunk(bad_filter, "IDAT");
    const std::uint32_t length = be32_at(bad_filter, at);
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                         reinterpret_cast<const Bytef*>(bad_filter.data() + at + 8), length),
              Z_OK);
    raw[2 * 25] = 5;
    std::string packed(compressBound(raw.size()), '\0');
    uLongf packed_size = packed.size();
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                       reinterpret_cast<const Bytef*>(raw.data()), raw.size()),
              Z_OK);
    packed.resize(packed_size);
    bad_filter =
        bad_filter.substr(0, after_header) + testing::png_chunk("IDAT", packed) + testing::png_chunk("IEND", "");
  }
  PngPicture grey{4, 4, 16, testing::png_grey, std::string(32, '\x40'), {}};
  PngPicture palette{4, 4, 8, testing::png_palette, std::string(16, '\x01'), std::string("\0\0\0\xff\x80\x10", 6)};
  const std::string rgb = testing::encode_png(varied(4, 4, 8, testing::png_rgb));
  const std::string keyed = rgb.substr(0, after_header) +
                            testing::png_chunk("tRNS", std::string("\0\x01\0\x02\0\x03", 6)) + rgb.substr(after_header);

  // Four rows of data under a header that promises five.
  std::string short_of_a_row = testing::encode_png(varied(6, 4, 8, testing::png_rgba));
  short_of_a_row[23] = 5;
  short_of_a_row = set_crc(short_of_a_row, 8);

  struct Case {
    const char* name;
    std::string png;
  };
  const Case cases[] = {
      {"interlaced", testing::encode_interlaced_png(varied(6, 5, 8, testing::png_rgba))},
      {"grey", testing::encode_png(grey)},
      {"palette", testing::encode_png(palette)},
      {"colour key", keyed},
      {"ancillary chunk with a wrong CRC", bad_ancillary_crc},
      {"pixel data broken by another chunk", good.substr(0, idat) + testing::png_chunk("IDAT", "") +
                                                 testing::png_chunk("tEXt", "a\0b") + body.substr(idat - after_header) +
                                                 testing::png_chunk("IEND", "")},
      {"unknown critical chunk",
       good.substr(0, after_header) + testing::png_chunk("ABCD", "") + body + testing::png_chunk("IEND", "")},
      {"end chunk missing", good.substr(0, iend)},
      {"damaged pixel data", damaged},
      {"filter type 5", bad_filter},
      {"a row short", short_of_a_row},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(PlainPngRows::open(c.png, max_side));
    EXPECT_EQ(decode(c.png, PngDecoder::fastest), decode_with_libpng(c.png));
  }
}

}  // namespace
}  // namespace vellmark::tools
