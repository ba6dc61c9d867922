#pragma once
// Text put into XML or HTML: the property list's strings, the window's own
// notice pages.
#include <string>
#include <string_view>

namespace vellmark {

// `text` with the five characters that mean something in markup written as
// the entities XML and HTML both know: safe in element content and in
// attributes quoted either way.
inline std::string escape_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace vellmark
