#pragma once
// PNG files built byte by byte, so tests can cover colour types and bit
// depths no ordinary encoder would pick for them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vellmark::tools::testing {

enum PngColorType : std::uint8_t {
  png_grey = 0,
  png_rgb = 2,
  png_palette = 3,
  png_grey_alpha = 4,
  png_rgba = 6,
};

struct PngPicture {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint8_t bit_depth = 8;
  PngColorType color_type = png_rgba;
  std::string pixels;   // packed rows, no filter bytes
  std::string palette;  // PLTE contents for palette images
};

std::string encode_png(const PngPicture& picture);
// The same picture stored in seven interlaced passes; 8 or 16 bits only.
std::string encode_interlaced_png(const PngPicture& picture);

// The same picture with row y stored under filter type y % 5 (none, sub,
// up, average, Paeth), so a few rows cover every filter; 8 or 16 bits only.
std::string encode_filtered_png(const PngPicture& picture);

// One whole chunk: length, type, data and CRC.
std::string png_chunk(std::string_view type, std::string_view data);

// One pixel value repeated over the whole image; `pixel` is one pixel's
// bytes at the picture's depth (for sub-byte depths, one row's bytes).
std::string solid_png(PngPicture picture, std::string_view pixel_or_row);

// A plain opaque RGBA image of the given size.
std::string rgba_png(std::uint32_t width, std::uint32_t height);

// A one-pixel uncompressed BMP: a real image, but not a PNG.
std::string bmp_bytes();

void write_bytes(const std::filesystem::path& path, std::string_view bytes);
std::string read_bytes(const std::filesystem::path& path);

}  // namespace vellmark::tools::testing
