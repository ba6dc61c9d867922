#pragma once
// Decoded pixels as sips passes them between decoding, resampling and
// encoding: 8-bit RGBA, straight (not premultiplied) alpha, rows packed.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellmark::tools {

// Pixels laid out as in RgbaImage, held by someone else.
struct RgbaView {
  int width = 0;
  int height = 0;
  const std::uint8_t* pixels = nullptr;

  std::size_t row_bytes() const { return static_cast<std::size_t>(width) * 4; }
};

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, top row first

  std::size_t row_bytes() const { return static_cast<std::size_t>(width) * 4; }
};

}  // namespace vellmark::tools
