#pragma once
// Text operations behind template filling: placeholder replacement and the
// UTF-8 check applied to a template read back.
#include <string>
#include <string_view>

#include "common/utf8.hpp"

namespace vellmark::builder {

// Replaces every occurrence of `placeholder`, found left to right without
// overlapping; inserted text is never searched again. An empty placeholder
// replaces nothing.
std::string replace_all(std::string_view text, std::string_view placeholder, std::string_view replacement);

// The UTF-8 check applied to a template read back.
using vellmark::is_valid_utf8;

}  // namespace vellmark::builder
