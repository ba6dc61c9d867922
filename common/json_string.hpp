#pragma once
#include <string>
#include <string_view>

namespace vellmark::json {

// Where the quoted text goes. A document written for a reader keeps JSON's
// short escapes and passes DEL unchanged; a message for a person spells
// every control character, DEL included, as \u00XX so the terminal shows it.
enum class QuoteFor { document, message };

// The text as it may stand between the quotes of a JSON string: quotation
// mark and reverse solidus get a reverse solidus, characters below U+0020
// become escapes, every other byte passes unchanged (but DEL in a message).
std::string string_content(std::string_view text, QuoteFor use = QuoteFor::document);

}  // namespace vellmark::json
