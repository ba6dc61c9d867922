#pragma once
// Taking a made app off this account: its launcher entry and icons, its site
// data and cache, and its bundle into the trash.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "desktop/xdg_dirs.hpp"
#include "made_app.hpp"

namespace vellmark::made_apps {

struct Removal {
  std::vector<std::string> done;   // a line for each thing removed
  std::vector<std::string> notes;  // what was left in place, and why
  Status completed;                // failed: what stopped the removal part-way
};

// The app must not be running (see hold_stopped_app). The bundle goes to the
// trash first, so a bundle that cannot be moved leaves everything as it was;
// a bundle on a file system without a trash, or one that now holds another
// app, is left in place with a note. Then the site data (which stays with
// `keep_data`; a data folder that is a link goes as a link, and what it
// names stays), the icons, and the launcher entry last: whatever stops the
// removal, the entry is still there and another try finds the app. An
// entry in `autostart` that starts the app at login goes before the
// launcher entry.
Removal remove_made_app(const MadeApp& app, const desktop::XdgDirs& dirs, bool keep_data,
                        const std::optional<std::filesystem::path>& autostart);

}  // namespace vellmark::made_apps
