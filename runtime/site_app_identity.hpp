#pragma once
// What makes a site app an app of its own on the desktop: its identity, its
// kept site data and its windows' icon.
#include <optional>

#include "desktop/launcher.hpp"
#include "desktop/xdg_dirs.hpp"
#include "shell/app.hpp"

namespace vellmark::runtime {

// Fills in the description's application id, site-data folders (none
// without `dirs`) and window icons for the app whose bundle `facts` are of.
void add_site_app_identity(shell::AppDescription& description, const desktop::BundleFacts& facts,
                           const std::optional<desktop::XdgDirs>& dirs);

}  // namespace vellmark::runtime
