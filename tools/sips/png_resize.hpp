#pragma once
// PNG in, resampled PNG out, all in memory so the caller decides about files.
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::tools {

struct ResizedPng {
  std::optional<std::string> bytes;  // an RGBA PNG file, set on success
  std::string error;
};

// Refuses anything without the PNG signature, whatever a decoder might make
// of it. Any PNG colour type and bit depth is accepted; the output is always
// 8-bit RGBA of exactly height by width pixels.
ResizedPng resize_png(std::string_view png_bytes, int height, int width);

}  // namespace vellmark::tools
