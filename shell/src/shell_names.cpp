/*
 * Checks the configured names one by one and answers with an error for the first that does not
 * fit, quoting it where there is one to quote. Letters and digits are plain ASCII ranges, so the
 * locale plays no part.
 */
#include "shell/shell_names.hpp"

#include <algorithm>
#include <string_view>

namespace shell {

namespace {

bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

bool all_of(std::string_view text, bool (*fits)(char)) { return std::all_of(text.begin(), text.end(), fits); }

bool scheme_name(std::string_view text) {
  // `all_of` holds for an empty text, and `text[0]` needs a character, so emptiness is tested
  // first.
  return !text.empty() && lower(text[0]) &&
         all_of(text, [](char c) { return lower(c) || digit(c) || c == '+' || c == '-' || c == '.'; });
}

// `$api2` passes; `2api` and `my-api` do not. No quote or backslash passes either, which matters
// because `page_api_script` puts the name unescaped between quotes.
bool identifier(std::string_view text) {
  return !text.empty() && !digit(text[0]) &&
         all_of(text, [](char c) { return lower(c) || upper(c) || digit(c) || c == '_' || c == '$'; });
}

bool variable_prefix(std::string_view text) {
  return !text.empty() && !digit(text[0]) && all_of(text, [](char c) { return upper(c) || digit(c) || c == '_'; });
}

}  // namespace

Status check_names(const ShellNames& names) {
  if (!scheme_name(names.scheme)) return Error{"invalid scheme name \"" + names.scheme + "\""};
  if (!identifier(names.page_api)) return Error{"invalid page API name \"" + names.page_api + "\""};
  if (names.main_window.empty()) return Error{"no main window label"};
  if (!variable_prefix(names.environment_prefix))
    return Error{"invalid environment prefix \"" + names.environment_prefix + "\""};
  return Status::ok();
}

}  // namespace shell
