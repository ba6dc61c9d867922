#pragma once
#include <string>
#include <string_view>

namespace shell {

// The Unicode word characters: alphabetic, marks, decimal digits, connector
// punctuation and the two join controls. PCRE2 10.42's own \w leaves out the
// marks and connector punctuation even in UCP mode.
inline constexpr std::string_view unicode_word_items = R"(\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control})";

// `pattern` with every \w replaced by the Unicode word characters, inside
// and outside character classes. Other escapes are copied unchanged, and so
// is text in which \w is not an escape: quoted (\Q...\E), a comment
// ((?#...)), a callout's text. Written for patterns without extended mode
// ((?x)), whose #-comments it would read as pattern text.
std::string expand_word_class(std::string_view pattern);

}  // namespace shell
