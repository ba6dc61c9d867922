#pragma once
// The app's launcher entry kept up with where its bundle is.
#include <filesystem>
#include <optional>

#include "common/app_config.hpp"
#include "common/result.hpp"
#include "desktop/launcher.hpp"
#include "desktop/xdg_dirs.hpp"

namespace vellmark::runtime {

// Registers the bundle with the desktop when its launcher entry is missing
// or names another place (the bundle was moved or copied here). Nothing
// when the executable is not inside a bundle.
Status refresh_launcher(const std::filesystem::path& executable, const desktop::BundleFacts& facts,
                        const AppConfig& config, const std::optional<desktop::XdgDirs>& dirs);

// Likewise the app's start at login, where the user has one in `autostart`
// (the autostart folder): none is made here, only one there kept true.
Status refresh_autostart(const std::filesystem::path& executable, const desktop::BundleFacts& facts,
                         const AppConfig& config, const std::optional<std::filesystem::path>& autostart);

}  // namespace vellmark::runtime
