#pragma once
// Text operations behind template filling: placeholder replacement and the
// UTF-8 check applied to a template read back.
#include <string>
#include <string_view>

namespace vellmark::builder {

// Replaces every occurrence of `placeholder`, found left to right without
// overlapping; inserted text is never searched again. An empty placeholder
// replaces nothing.
std::string replace_all(std::string_view text, std::string_view placeholder, std::string_view replacement);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

}  // namespace vellmark::builder
