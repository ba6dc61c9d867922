/*
 * Reads and writes text made of [group] headers and key=value lines. The parser takes one line at
 * a time off the front of the text, appends a group for each header and adds each entry to the
 * group appended last; blank lines and comments are passed over, and the first line that fits
 * nowhere ends it with an Error. The writer walks the groups in order with the same name and key
 * checks, but skips silently where the parser would fail.
 */
#include "common/key_file.hpp"

#include "common/utf8.hpp"

namespace vellmark {

namespace {

bool valid_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!letter) return false;
  }
  return true;
}

bool valid_group(std::string_view name) {
  return !name.empty() && name.find_first_of("[]\n\r") == std::string_view::npos;
}

bool has_line_break(std::string_view text) { return text.find_first_of("\n\r") != std::string_view::npos; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

// A key given twice keeps both entries and the first one wins here; the pointer is good only until
// `entries` changes.
const std::string* KeyFileGroup::find(std::string_view key) const {
  for (const auto& [name, value] : entries) {
    if (name == key) return &value;
  }
  return nullptr;
}

Result<KeyFile> parse_key_file(std::string_view text) {
  if (!vellmark::is_valid_utf8(text)) return Error{"not UTF-8 text"};
  KeyFile file;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // A lone "[" fails the back() test first, so size() - 2 never wraps around.
      if (line.back() != ']' || !valid_group(line.substr(1, line.size() - 2))) {
        return Error{"line " + std::to_string(number) + " is not a group header"};
      }
      file.push_back({std::string(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    const std::size_t equals = line.find('=');
    // Only the first '=' splits: `a=b=c` gives the key `a` and the value `b=c`. The file.empty()
    // test also guards file.back() below.
    if (equals == std::string_view::npos || file.empty() || !valid_key(trim(line.substr(0, equals)))) {
      return Error{"line " + std::to_string(number) + " is not a key=value line of a group"};
    }
    file.back().entries.emplace_back(std::string(trim(line.substr(0, equals))),
                                     std::string(trim(line.substr(equals + 1))));
  }
  return file;
}

std::string write_key_file(const KeyFile& file) {
  std::string text;
  for (const auto& group : file) {
    if (!valid_group(group.name)) continue;
    if (!text.empty()) text += '\n';
    text += '[' + group.name + "]\n";
    for (const auto& [key, value] : group.entries) {
      if (valid_key(key) && !has_line_break(value)) text += key + '=' + value + '\n';
    }
  }
  return text;
}

}  // namespace vellmark
