#pragma once
// What `vellmark list` prints: an aligned table for a person at a terminal,
// or a JSON array for scripts whose fields stay as they are.
#include <string>
#include <string_view>
#include <vector>

#include "made_app.hpp"

namespace vellmark::made_apps {

std::string render_table(const std::vector<MadeApp>& apps, std::string_view our_version);

// [{"name", "id", "state", "address", "bundle", "launcher_entry",
//   "runtime_version" (text or null), "runtime_current", "data_bytes"}, …]
std::string render_json(const std::vector<MadeApp>& apps);

// The text with every control character (C0, DEL, C1) written as '?': what an
// entry holds is outside input, and a terminal acts on control characters.
std::string printable(std::string_view text);

// "0 B", "512 B", "4.0 KiB", "12.3 MiB", …
std::string size_text(std::uintmax_t bytes);

}  // namespace vellmark::made_apps
