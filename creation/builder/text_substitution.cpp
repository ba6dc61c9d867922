/*
 * Builds the result in one pass, copying the text between matches and appending the replacement
 * for each match.
 */
#include "text_substitution.hpp"

#include <cstdint>

namespace vellmark::builder {

std::string replace_all(std::string_view text, std::string_view placeholder, std::string_view replacement) {
  // An empty placeholder would match at the same position forever, and the loop would not end.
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

}  // namespace vellmark::builder
