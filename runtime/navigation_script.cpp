#include "navigation_script.hpp"

#include "common/json_string.hpp"

namespace vellmark::runtime {

std::string script_string_literal(const std::string& text) {
  // JSON string content, plus what JSON lets through but a script must not
  // see raw: the line terminators U+2028 and U+2029, and the apostrophe.
  const std::string content = json::string_content(text);
  std::string out = "\"";
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\'') {
      out += "\\u0027";
    } else if (content.compare(i, 3, "\u2028") == 0 || content.compare(i, 3, "\u2029") == 0) {
      out += content[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += content[i];
    }
  }
  return out + "\"";
}

std::string navigation_script(const std::string& url) {
  return "window.location.replace(" + script_string_literal(url) + ");";
}

}  // namespace vellmark::runtime
