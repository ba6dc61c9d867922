#pragma once
// The bytes the icon tests serve: whole PNG pictures of a given size (a
// picture is decoded before it is taken) and ICO files around them.
#include <cstdint>
#include <string>
#include <vector>

#include "png_codec.hpp"

namespace vellmark::site_icon::testing {

inline void put_be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift & 0xff);
}
inline void put_le(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xff);
}

// One colour all over.
inline std::string png(std::uint32_t width, std::uint32_t height) {
  tools::PngRowWriter writer(static_cast<int>(width), static_cast<int>(height));
  const std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4, 0x80);
  for (std::uint32_t y = 0; y < height; ++y) writer.write_row(row.data());
  return writer.finish().value_or("");
}
inline std::string png(std::uint32_t side) { return png(side, side); }

// An ICO file holding the given images in that order; `type` 1 is an icon.
inline std::string ico(const std::vector<std::string>& images, std::uint16_t type = 1) {
  std::string out;
  put_le(out, 0, 2);
  put_le(out, type, 2);
  put_le(out, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const std::string& image : images) {
    put_le(out, 0, 4);  // width, height, colours, reserved: 0 stands for 256
    put_le(out, 1, 2);
    put_le(out, 32, 2);
    put_le(out, static_cast<std::uint32_t>(image.size()), 4);
    put_le(out, offset, 4);
    offset += static_cast<std::uint32_t>(image.size());
  }
  for (const std::string& image : images) out += image;
  return out;
}

// A bitmap entry as older ICO files hold them: a BITMAPINFOHEADER, no PNG.
inline std::string bitmap_entry() {
  std::string out;
  put_le(out, 40, 4);
  put_le(out, 256, 4);
  put_le(out, 512, 4);
  out += std::string(28, '\0');
  return out;
}

}  // namespace vellmark::site_icon::testing
