#include "unread_count.hpp"

namespace shell {

namespace {

constexpr long largest_count = 999999;

// "(12)", "(1,234)" or "(99+)" at the start of `text`: its value and length.
std::optional<std::pair<long, std::size_t>> count_in_brackets(std::string_view text) {
  if (text.empty() || text[0] != '(') return std::nullopt;
  long value = 0;
  std::size_t at = 1, digits = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > largest_count) return std::nullopt;
      ++digits;
    } else if (c == ',' && digits > 0 && at + 1 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '9') {
      continue;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  if (at < text.size() && text[at] == '+') ++at;
  if (at >= text.size() || text[at] != ')') return std::nullopt;
  return std::make_pair(value, at + 1);
}

bool separator_follows(std::string_view rest) {
  for (std::string_view separator : {" - ", " \u2013 ", " \u2014 ", " | ", " \u00b7 ", " \u2022 "}) {
    if (rest.substr(0, separator.size()) == separator) return true;
  }
  return false;
}

}  // namespace

std::optional<long> unread_count(std::string_view title) {
  // Leading and trailing spaces are no part of the form.
  while (!title.empty() && title.front() == ' ') title.remove_prefix(1);
  while (!title.empty() && title.back() == ' ') title.remove_suffix(1);

  // "(3) Inbox", or a title that is only the count.
  if (auto found = count_in_brackets(title)) {
    const std::string_view rest = title.substr(found->second);
    if (rest.empty() || rest.front() == ' ') return found->first;
  }
  // "Inbox (3)" and "Inbox (3) - Mail": the first count after a space that
  // ends the title or comes before a separator.
  for (std::size_t at = title.find(" ("); at != std::string_view::npos; at = title.find(" (", at + 1)) {
    auto found = count_in_brackets(title.substr(at + 1));
    if (!found) continue;
    const std::string_view rest = title.substr(at + 1 + found->second);
    if (rest.empty() || separator_follows(rest)) return found->first;
  }
  return std::nullopt;
}

}  // namespace shell
