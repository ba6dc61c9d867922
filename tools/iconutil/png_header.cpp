/*
 * Reads a PNG's width and height from fixed offsets at the start of the file, after checking that
 * IHDR is there.
 */
#include "png_header.hpp"

namespace vellmark::tools {
namespace {

constexpr std::string_view signature{"\x89PNG\r\n\x1a\n", 8};

std::uint32_t read_be32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and spoil
    // the higher bits.
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

}  // namespace

bool has_png_signature(std::string_view bytes) { return bytes.starts_with(signature); }

std::optional<PngSize> read_png_size(std::string_view bytes) {
  // signature, chunk length (always 13 for IHDR), "IHDR", width, height
  constexpr std::size_t needed = 8 + 4 + 4 + 4 + 4;
  if (!has_png_signature(bytes) || bytes.size() < needed) return std::nullopt;
  if (read_be32(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  return PngSize{read_be32(bytes, 16), read_be32(bytes, 20)};
}

}  // namespace vellmark::tools
