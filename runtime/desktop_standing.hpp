#pragma once
// What makes a site app an app of its own on the desktop: its identity, its
// kept site data, its icon and its launcher entry.
#include <filesystem>
#include <optional>
#include <string>

#include "common/app_config.hpp"
#include "desktop/launcher.hpp"
#include "desktop/xdg_dirs.hpp"
#include "shell/app.hpp"

namespace vellmark::runtime {

// The bundle folder when the executable sits where a bundle keeps it
// (<name>.app/Contents/MacOS/VellmarkApp), nothing otherwise.
std::optional<std::filesystem::path> enclosing_bundle(const std::filesystem::path& executable);

// The folder that holds the executable's Contents folder: the bundle, when
// the executable sits in one.
std::filesystem::path bundle_folder(const std::filesystem::path& executable);

// Fills in the description's application id, site-data folders (none
// without `dirs`) and window icons for the app whose bundle `facts` are of.
void add_desktop_standing(shell::AppDescription& description, const desktop::BundleFacts& facts,
                          const std::optional<desktop::XdgDirs>& dirs);

// Registers the bundle with the desktop when its launcher entry is missing
// or names another place (the bundle was moved or copied here). Nothing
// when the executable is not inside a bundle.
Status refresh_launcher(const std::filesystem::path& executable, const desktop::BundleFacts& facts,
                        const AppConfig& config, const std::optional<desktop::XdgDirs>& dirs);

}  // namespace vellmark::runtime
