#pragma once
// The small settings files a program keeps in its data folder (a site's
// permissions, a window's size): groups of key=value lines, the layout
// GKeyFile and desktop entries use. Read strictly, so that a damaged file is
// told from one an older version wrote: unknown groups and keys are kept
// for the caller to pass over, anything else that is not a group header, a
// key=value line, a comment or a blank line makes the file unreadable.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace vellmark {

struct KeyFileGroup {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;

  // The value of `key`, or nullptr.
  const std::string* find(std::string_view key) const;
};

using KeyFile = std::vector<KeyFileGroup>;

// Fails naming the first line that is none of the above, or bytes that are
// not UTF-8.
Result<KeyFile> parse_key_file(std::string_view text);

// Group names hold no ']' and no line break; keys are letters, digits and
// '-'; values hold no line break. Entries that break this are left out.
std::string write_key_file(const KeyFile& file);

}  // namespace vellmark
