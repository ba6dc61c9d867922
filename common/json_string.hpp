#pragma once
#include <string>
#include <string_view>

namespace vellmark::json {

// The text as it may stand between the quotes of a JSON string: quotation
// mark and reverse solidus get a reverse solidus, characters below U+0020
// become escapes, every other byte passes unchanged.
std::string string_content(std::string_view text);

}  // namespace vellmark::json
