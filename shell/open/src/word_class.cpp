#include "word_class.hpp"

#include <algorithm>

namespace shell {
namespace {

// Where the text that starts at `at` (just past an opening) ends: past
// `closer`, or at the end of the pattern when it never comes.
std::size_t past(std::string_view pattern, std::size_t at, std::string_view closer) {
  const std::size_t found = pattern.find(closer, at);
  return found == std::string_view::npos ? pattern.size() : found + closer.size();
}

// A callout's string argument: its opening delimiter and the one that closes it.
char closing_delimiter(char opening) {
  switch (opening) {
    case '`':
    case '\'':
    case '"':
    case '^':
    case '%':
    case '#':
    case '$': return opening;
    case '{': return '}';
    default: return 0;
  }
}

}  // namespace

std::string expand_word_class(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() * 2);
  bool in_class = false;
  std::size_t i = 0;
  // Copies pattern[i, end) unchanged: text in which neither "\w" nor a
  // bracket means what it means elsewhere.
  auto copy_to = [&](std::size_t end) {
    out.append(pattern.substr(i, end - i));
    i = end;
  };
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      const char escaped = pattern[i + 1];
      if (escaped == 'w') {
        if (in_class) {
          out += unicode_word_items;
        } else {
          out += '[';
          out += unicode_word_items;
          out += ']';
        }
        i += 2;
      } else if (escaped == 'Q') {
        // Quoted text up to \E is literal, in a class or not.
        copy_to(past(pattern, i + 2, "\\E"));
      } else if (escaped == 'c') {
        // \cX: the X is the control character's letter, whatever it is.
        copy_to(std::min(i + 3, pattern.size()));
      } else {
        copy_to(i + 2);
      }
      continue;
    }
    if (!in_class && pattern.substr(i).starts_with("(?#")) {
      copy_to(past(pattern, i + 3, ")"));  // a comment
      continue;
    }
    if (!in_class && pattern.substr(i).starts_with("(?C") && i + 3 < pattern.size()) {
      if (const char closer = closing_delimiter(pattern[i + 3])) {
        // A callout's text: a doubled delimiter stands for itself.
        std::size_t at = i + 4;
        for (;;) {
          at = pattern.find(closer, at);
          if (at == std::string_view::npos) {
            at = pattern.size();
            break;
          }
          if (at + 1 < pattern.size() && pattern[at + 1] == closer) {
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        copy_to(at);
        continue;
      }
    }
    if (!in_class && c == '[') {
      in_class = true;
      out += c;
      ++i;
      // A ']' right after "[" or "[^" is a literal member, not the end.
      if (i < pattern.size() && pattern[i] == '^') out += pattern[i++];
      if (i < pattern.size() && pattern[i] == ']') out += pattern[i++];
      continue;
    }
    if (in_class && c == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
      // A POSIX class such as [:alpha:] ends with ":]", not with the first ']'.
      const std::size_t end = pattern.find(":]", i + 2);
      if (end != std::string_view::npos) {
        copy_to(end + 2);
        continue;
      }
    }
    if (in_class && c == ']') in_class = false;
    out += c;
    ++i;
  }
  return out;
}

}  // namespace shell
