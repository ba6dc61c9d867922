#pragma once
// PNG in, resampled PNG out, all in memory so the caller decides about files.
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace vellmark::tools {

// Refuses anything without the PNG signature, whatever a decoder might make
// of it. Answers an RGBA PNG file. Any PNG colour type and bit depth is accepted; the output is always
// 8-bit RGBA of exactly height by width pixels.
Result<std::string> resize_png(std::string_view png_bytes, int height, int width);

}  // namespace vellmark::tools
