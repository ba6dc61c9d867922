#pragma once
// Four-byte big-endian numbers, as PNG and ICNS headers store them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellmark {

// The caller has checked that four bytes are there.
inline std::uint32_t read_be32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

inline void append_be32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

}  // namespace vellmark
