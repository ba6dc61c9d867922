/*
 * Builds PNG and BMP files in memory for tests, and reads and writes whole files. The PNG encoders
 * first turn pixels into scanlines, each led by a filter type byte, then hand them to one shared
 * wrapper that compresses them and adds the signature and chunks. They differ only in how they
 * order and filter the rows. Inputs whose pixel bytes don't match the picture's size throw instead
 * of giving a malformed file.
 */
#include "png_fixture.hpp"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vellmark::tools::testing {
namespace {

void append_be32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void append_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// The length counts the data alone, while the CRC covers type and data but not the length; that is
// why the two are joined before hashing.
void append_chunk(std::string& out, std::string_view type, std::string_view data) {
  append_be32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body += data;
  out += body;
  append_be32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::size_t channels(PngColorType type) {
  switch (type) {
    case png_grey: return 1;
    case png_rgb: return 3;
    case png_palette: return 1;
    case png_grey_alpha: return 2;
    case png_rgba: return 4;
  }
  return 1;
}

// Rows end on a whole byte, so the bit count is rounded up: five 4-bit grey pixels take 20 bits,
// and (20 + 7) / 8 gives 3 bytes.
std::size_t row_bytes(const PngPicture& picture) {
  return (picture.width * channels(picture.color_type) * picture.bit_depth + 7) / 8;
}

// The file around scanline data, each row led by its filter type.
std::string wrap_png(const PngPicture& picture, const std::string& raw, bool interlaced) {
  // The buffer starts at zlib's worst case; compress2 then sets packed_size to the bytes really
  // used, and the resize cuts off the rest.
  uLongf packed_size = compressBound(raw.size());
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                raw.size(), 1) != Z_OK) {
    throw std::runtime_error("zlib");
  }
  packed.resize(packed_size);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  append_be32(header, picture.width);
  append_be32(header, picture.height);
  // After the sizes come depth, colour type, compression method, filter method and interlace flag,
  // one byte each, which makes the header 13 bytes.
  header += {static_cast<char>(picture.bit_depth), static_cast<char>(picture.color_type), 0, 0,
             static_cast<char>(interlaced ? 1 : 0)};
  append_chunk(png, "IHDR", header);
  if (!picture.palette.empty()) append_chunk(png, "PLTE", picture.palette);
  append_chunk(png, "IDAT", packed);
  append_chunk(png, "IEND", "");
  return png;
}

}  // namespace

std::string encode_png(const PngPicture& picture) {
  const std::size_t stride = row_bytes(picture);
  if (picture.pixels.size() != stride * picture.height) throw std::invalid_argument("pixel size");
  std::string raw;
  raw.reserve((stride + 1) * picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    raw.push_back('\0');  // filter type None
    raw.append(picture.pixels, y * stride, stride);
  }
  return wrap_png(picture, raw, false);
}

std::string encode_filtered_png(const PngPicture& picture) {
  // Filters work on bytes a whole pixel apart, and below 8 bits the division for `pixel` could
  // give 0.
  if (picture.bit_depth < 8) throw std::invalid_argument("whole bytes per pixel only");
  const std::size_t pixel = channels(picture.color_type) * picture.bit_depth / 8;
  const std::size_t stride = row_bytes(picture);
  if (picture.pixels.size() != stride * picture.height) throw std::invalid_argument("pixel size");
  const auto at = [&](std::uint32_t y, std::size_t i) -> int {
    return static_cast<unsigned char>(picture.pixels[y * stride + i]);
  };
  std::string raw;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    // The filter depends only on the row number, so a picture needs at least five rows to use them
    // all.
    const int filter = static_cast<int>(y % 5);
    raw.push_back(static_cast<char>(filter));
    for (std::size_t i = 0; i < stride; ++i) {
      // Neighbours left of or above the picture count as 0. They are read from the original
      // pixels, not the filtered bytes, because a decoder has already restored them when it
      // reaches this byte.
      const int left = i >= pixel ? at(y, i - pixel) : 0;
      const int up = y > 0 ? at(y - 1, i) : 0;
      const int up_left = y > 0 && i >= pixel ? at(y - 1, i - pixel) : 0;
      int predicted = 0;
      switch (filter) {
        case 1: predicted = left; break;
        case 2: predicted = up; break;
        case 3: predicted = (left + up) / 2; break;
        case 4: {
          const int p = left + up - up_left;
          const int pa = std::abs(p - left);
          const int pb = std::abs(p - up);
          const int pc = std::abs(p - up_left);
          // Ties go to left, then up, then up_left, and a decoder must choose alike. With left 8,
          // up 14 and up_left 10, p is 12 and the distances are 4, 2 and 2, so up wins.
          predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : up_left;
          break;
        }
        default: break;
      }
      // The difference wraps to one byte, and adding the prediction back modulo 256 restores it: 3
      // - 250 is stored as 9, and 250 + 9 = 259 gives 3 again.
      raw.push_back(static_cast<char>(at(y, i) - predicted));
    }
  }
  return wrap_png(picture, raw, false);
}

std::string png_chunk(std::string_view type, std::string_view data) {
  std::string out;
  append_chunk(out, type, data);
  return out;
}

std::string encode_interlaced_png(const PngPicture& picture) {
  if (picture.bit_depth < 8) throw std::invalid_argument("whole bytes per pixel only");
  const std::size_t pixel = channels(picture.color_type) * picture.bit_depth / 8;
  const std::size_t stride = row_bytes(picture);
  if (picture.pixels.size() != stride * picture.height) throw std::invalid_argument("pixel size");
  struct Pass {
    std::uint32_t x0, y0, dx, dy;
  };
  // Start column and row, then the steps between pixels, for each Adam7 pass. Together they visit
  // every pixel once; a one-pixel picture has data in the first pass only.
  constexpr Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::string raw;
  for (const Pass& pass : passes) {
    if (pass.x0 >= picture.width || pass.y0 >= picture.height) continue;  // empty passes are left out
    for (std::uint32_t y = pass.y0; y < picture.height; y += pass.dy) {
      raw.push_back('\0');
      for (std::uint32_t x = pass.x0; x < picture.width; x += pass.dx) {
        raw.append(picture.pixels, y * stride + x * pixel, pixel);
      }
    }
  }
  return wrap_png(picture, raw, true);
}

std::string solid_png(PngPicture picture, std::string_view pixel_or_row) {
  const std::size_t stride = row_bytes(picture);
  const bool whole_row = picture.bit_depth < 8;
  std::string row;
  if (whole_row) {
    row = pixel_or_row;
  } else {
    while (row.size() < stride) row += pixel_or_row;
  }
  // Catches a row of the wrong length, and also a pixel whose size doesn't divide the row: 3-byte
  // pixels overshoot an 8-byte row to 9.
  if (row.size() != stride) throw std::invalid_argument("row size");
  picture.pixels.clear();
  for (std::uint32_t y = 0; y < picture.height; ++y) picture.pixels += row;
  return encode_png(picture);
}

std::string rgba_png(std::uint32_t width, std::uint32_t height) {
  return solid_png({width, height, 8, png_rgba, {}, {}}, std::string("\x40\x80\xc0\xff", 4));
}

std::string bmp_bytes() {
  std::string bmp = "BM";
  // File header, info header and one padded row: 58 bytes in all.
  append_le(bmp, 14 + 40 + 4, 4);  // file size
  append_le(bmp, 0, 4);
  append_le(bmp, 14 + 40, 4);  // pixel data offset
  append_le(bmp, 40, 4);       // BITMAPINFOHEADER
  append_le(bmp, 1, 4);        // width
  append_le(bmp, 1, 4);        // height
  append_le(bmp, 1, 2);        // planes
  append_le(bmp, 24, 2);       // bits per pixel
  append_le(bmp, 0, 4);        // no compression
  append_le(bmp, 4, 4);        // image size
  append_le(bmp, 2835, 4);
  append_le(bmp, 2835, 4);
  append_le(bmp, 0, 4);
  append_le(bmp, 0, 4);
  // BMP stores blue, green, red, so the 0xff in third place is red.
  bmp += std::string("\x00\x00\xff\x00", 4);  // one red pixel, row padded to 4
  return bmp;
}

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file that can't be opened reads as an empty string, without an error.
std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vellmark::tools::testing
