#pragma once
// PNG in, resampled PNG out, all in memory so the caller decides about files.
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "rgba_image.hpp"

namespace vellmark::tools {

// The largest decoded picture resize_png hands back, 4096 pixels a side: a
// copy of a larger one would cost more memory than decoding it again costs
// time.
inline constexpr std::size_t max_decoded_bytes = std::size_t{64} << 20;

// Refuses anything without the PNG signature, whatever a decoder might make
// of it. Any PNG colour type and bit depth is accepted; the answer is always
// a PNG file, 8-bit RGBA of exactly height by width pixels. With `decoded`, the decoded source is handed back there too
// when it holds at most max_decoded_bytes, else it is left empty.
Result<std::string> resize_png(std::string_view png_bytes, int height, int width, RgbaImage* decoded = nullptr);

// The same from a picture already decoded.
Result<std::string> resize_picture(const RgbaView& picture, int height, int width);

}  // namespace vellmark::tools
