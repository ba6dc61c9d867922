#pragma once
// The small word lists of icon declarations: rel and purpose tokens, sizes
// and types, as HTML and the web app manifest write them.
#include <cstdint>
#include <string_view>

namespace vellmark::site_icon {

// True when the whitespace-separated list holds the word, in any ASCII case.
bool has_word(std::string_view list, std::string_view word);

// The largest side among the "WxH" entries of a sizes list, taking the
// shorter side of each; 0 for "any", nothing readable or nothing at all.
std::uint32_t declared_side(std::string_view sizes);

// A declared MIME type that allows a PNG: none at all, or image/png.
bool allows_png(std::string_view type, bool type_given);

}  // namespace vellmark::site_icon
