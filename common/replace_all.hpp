#pragma once
// Filling placeholders in a template: the bundle's templates and the page
// script the shell injects.
#include <string>
#include <string_view>

namespace vellmark {

// Replaces every occurrence of `placeholder`, found left to right without
// overlapping; inserted text is never searched again, so a value that holds
// a placeholder cannot be filled twice. An empty placeholder replaces nothing.
inline std::string replace_all(std::string_view text, std::string_view placeholder, std::string_view replacement) {
  if (placeholder.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, from)) {
    result.append(text.substr(from, at - from));
    result.append(replacement);
    from = at + placeholder.size();
  }
  result.append(text.substr(from));
  return result;
}

}  // namespace vellmark
