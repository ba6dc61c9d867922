#include "json_string.hpp"

#include "common/hex.hpp"

namespace vellmark::json {

std::string string_content(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': result += "\\\""; break;
      case '\\': result += "\\\\"; break;
      case '\b': result += "\\b"; break;
      case '\f': result += "\\f"; break;
      case '\n': result += "\\n"; break;
      case '\r': result += "\\r"; break;
      case '\t': result += "\\t"; break;
      default:
        if (byte < 0x20) {
          result += "\\u00";
          append_hex(result, byte, 2);
        } else {
          result += c;
        }
    }
  }
  return result;
}

}  // namespace vellmark::json
