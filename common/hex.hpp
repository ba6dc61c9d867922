#pragma once
// Hexadecimal digits, for escapes in JSON, XML and kept files, for ids and
// for unique names.
#include <cstdint>
#include <string>

namespace vellmark {

enum class HexCase { lower, upper };

// The last `digits` hex digits of `value`, most significant first.
inline void append_hex(std::string& out, std::uint64_t value, int digits, HexCase letters = HexCase::lower) {
  const char* table = letters == HexCase::lower ? "0123456789abcdef" : "0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += table[(value >> shift) & 0xf];
}

// The value of one hex digit of either case, or -1 for any other character.
constexpr int hex_digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace vellmark
