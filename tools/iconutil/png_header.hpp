#pragma once
// Just enough of the PNG header to tell a PNG file from anything else and
// to learn its pixel size without decoding it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vellmark::tools {

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// True when the bytes start with the eight-byte PNG signature.
bool has_png_signature(std::string_view bytes);

// The size from the IHDR chunk, which a valid PNG has right after the
// signature; nothing when the signature or that chunk is missing.
std::optional<PngSize> read_png_size(std::string_view bytes);

}  // namespace vellmark::tools
