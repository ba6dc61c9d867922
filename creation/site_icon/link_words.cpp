/*
 * Answers three questions about the text of icon declarations: whether a token is in a list, how
 * large an icon says it is, and whether its type may be PNG. The first two run on one splitter,
 * for_each_word, which hands out each run of non-space characters as a view into the caller's
 * text. No state is kept between calls.
 */
#include "link_words.hpp"

#include <algorithm>
#include <charconv>

#include "common/ascii_case.hpp"

namespace vellmark::site_icon {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

template <class Visit>
void for_each_word(std::string_view list, Visit visit) {
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && is_space(list[i])) ++i;
    std::size_t end = i;
    while (end < list.size() && !is_space(list[end])) ++end;
    if (end > i) visit(list.substr(i, end - i));
    i = end;
  }
}

// One decimal side: digits only, no sign, no leading zero (as the sizes
// attribute writes them).
bool read_side(std::string_view text, std::uint32_t& side) {
  if (text.empty() || text[0] == '0') return false;
  // from_chars reports a number too large for 32 bits, and the end check refuses trailing text
  // such as "16px".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

bool has_word(std::string_view list, std::string_view word) {
  bool found = false;
  for_each_word(list, [&](std::string_view w) { found = found || equal_ignoring_ascii_case(w, word); });
  return found;
}

std::uint32_t declared_side(std::string_view sizes) {
  std::uint32_t largest = 0;
  for_each_word(sizes, [&](std::string_view entry) {
    // Entries without an x, "any" among them, are passed over.
    const std::size_t x = entry.find_first_of("xX");
    if (x == std::string_view::npos) return;
    std::uint32_t width = 0, height = 0;
    if (!read_side(entry.substr(0, x), width) || !read_side(entry.substr(x + 1), height)) return;
    // "512x256" counts as 256, and "48x48 96x96" ends at 96.
    largest = std::max(largest, std::min(width, height));
  });
  return largest;
}

bool allows_png(std::string_view type, bool type_given) {
  if (!type_given) return true;
  while (!type.empty() && is_space(type.front())) type.remove_prefix(1);
  while (!type.empty() && is_space(type.back())) type.remove_suffix(1);
  // A type that is given but empty is refused here, unlike an absent one.
  return equal_ignoring_ascii_case(type, "image/png");
}

}  // namespace vellmark::site_icon
