#pragma once
// Just enough of the PNG header to tell a PNG file from anything else and to
// learn its pixel size without decoding it: the icon tools check icon sets
// with it, the runtime picks its window icons with it.
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/big_endian.hpp"

namespace vellmark {

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};

// True when the bytes start with the eight-byte PNG signature.
inline bool has_png_signature(std::string_view bytes) { return bytes.starts_with(png_signature); }

// The size from the IHDR chunk, which a valid PNG has right after the
// signature; nothing when the signature or that chunk is missing, or when it
// states a zero side, which no valid PNG has.
inline std::optional<PngSize> read_png_size(std::string_view bytes) {
  // signature, chunk length (always 13 for IHDR), "IHDR", width, height
  constexpr std::size_t needed = 8 + 4 + 4 + 4 + 4;
  if (!has_png_signature(bytes) || bytes.size() < needed) return std::nullopt;
  if (read_be32(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  const PngSize size{read_be32(bytes, 16), read_be32(bytes, 20)};
  if (size.width == 0 || size.height == 0) return std::nullopt;
  return size;
}

}  // namespace vellmark
