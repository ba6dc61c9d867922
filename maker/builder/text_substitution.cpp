/*
 * Fills placeholders and checks UTF-8, each in one pass from left to right that leaves its input
 * unchanged.
 */
#include "text_substitution.hpp"

#include <cstdint>

namespace vellmark::builder {

std::string replace_all(std::string_view text, std::string_view placeholder, std::string_view replacement) {
  // An empty placeholder matches without moving `from` on, so the loop below would not end.
  if (placeholder.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, from)) {
    result.append(text.substr(from, at - from));
    result.append(replacement);
    // The search goes on after the match: "aa" in "aaa" is replaced once, and the last "a" is kept
    // by the final append.
    from = at + placeholder.size();
  }
  result.append(text.substr(from));
  return result;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    std::uint32_t code;
    // The smallest code this length may carry: C0 80 decodes to 0, below 0x80, and is refused.
    std::uint32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    // `i` is below the size here, so the subtraction cannot wrap.
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace vellmark::builder
