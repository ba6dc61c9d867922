#include "json_string.hpp"

#include "common/hex.hpp"

namespace vellmark::json {

namespace {

// JSON's two-character escape for `c`, or nothing; a message spells
// backspace and form feed as \u00XX, as every other control character.
const char* short_escape(char c, QuoteFor use) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\b': return use == QuoteFor::document ? "\\b" : nullptr;
    case '\f': return use == QuoteFor::document ? "\\f" : nullptr;
    default: return nullptr;
  }
}

}  // namespace

std::string string_content(std::string_view text, QuoteFor use) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (const char* escape = short_escape(c, use)) {
      result += escape;
    } else if (byte < 0x20 || (use == QuoteFor::message && byte == 0x7f)) {
      result += "\\u00";
      append_hex(result, byte, 2);
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace vellmark::json
