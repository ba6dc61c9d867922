#pragma once
// Strict UTF-8, the one rule for every text the programs check: no overlong
// forms, no surrogates, nothing past U+10FFFF. Encoding and decoding both
// live here, so no reader or writer keeps its own copy of the rule.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark {

// What a lead byte promises: the length of its sequence (0 for a byte that
// cannot start one) and the range its second byte must lie in, which is
// where overlong forms, surrogates and values past U+10FFFF are refused.
// Every later byte lies in 0x80..0xbf.
struct Utf8Lead {
  std::size_t length;
  unsigned char second_low;
  unsigned char second_high;
};

constexpr Utf8Lead utf8_lead(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xc2 && lead <= 0xdf) return {2, 0x80, 0xbf};
  if (lead == 0xe0) return {3, 0xa0, 0xbf};
  if (lead == 0xed) return {3, 0x80, 0x9f};
  if (lead >= 0xe1 && lead <= 0xef) return {3, 0x80, 0xbf};
  if (lead == 0xf0) return {4, 0x90, 0xbf};
  if (lead == 0xf4) return {4, 0x80, 0x8f};
  if (lead >= 0xf1 && lead <= 0xf3) return {4, 0x80, 0xbf};
  return {0, 0, 0};
}

// The character that starts at `at`, which then moves past it; nothing,
// and `at` unmoved, when the bytes there are not one (a stray byte, a cut
// sequence, a forbidden value).
inline std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const Utf8Lead lead = utf8_lead(byte(at));
  if (lead.length == 0 || text.size() - at < lead.length) return std::nullopt;
  if (lead.length == 1) return static_cast<char32_t>(byte(at++));
  if (byte(at + 1) < lead.second_low || byte(at + 1) > lead.second_high) return std::nullopt;
  char32_t code = byte(at) & (0x7f >> lead.length);
  for (std::size_t k = 1; k < lead.length; ++k) {
    if ((byte(at + k) & 0xc0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte(at + k) & 0x3f);
  }
  at += lead.length;
  return code;
}

// The length of the character that starts at `at`, or 0 when the bytes
// there are not one.
inline std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const std::size_t start = at;
  return decode_utf8(text, at) ? at - start : 0;
}

inline bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!decode_utf8(text, at)) return false;
  }
  return true;
}

// Writes `code`, a Unicode scalar value, into `out` (room for four bytes)
// and answers how many bytes it took.
constexpr std::size_t encode_utf8(char32_t code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xc0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3f));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xe0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out[2] = static_cast<char>(0x80 | (code & 0x3f));
    return 3;
  }
  out[0] = static_cast<char>(0xf0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3f));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
  out[3] = static_cast<char>(0x80 | (code & 0x3f));
  return 4;
}

inline void append_utf8(std::string& out, char32_t code) {
  char bytes[4];
  out.append(bytes, encode_utf8(code, bytes));
}

}  // namespace vellmark
