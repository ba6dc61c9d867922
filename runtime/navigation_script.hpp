#pragma once
#include <string>

namespace vellmark::runtime {

// `text` as a JavaScript string literal that nothing in it can end or break:
// quotes, apostrophes, reverse solidus, control characters and the line
// terminators U+2028 and U+2029 are escaped.
std::string script_string_literal(const std::string& text);

// One statement: replace the page's location with exactly `url`.
std::string navigation_script(const std::string& url);

}  // namespace vellmark::runtime
