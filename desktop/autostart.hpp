#pragma once
// Starting a site app with the user's session: an entry of the XDG Autostart
// rules in the user's autostart folder, under the app's D-Bus style id.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace vellmark::desktop {

// What the entry adds to the runtime's command line, so that a start at
// login can stay hidden when the app runs in the background.
inline constexpr std::string_view at_login_argument = "--at-login";

// $XDG_CONFIG_HOME/autostart, or $HOME/.config/autostart; nothing when
// neither is an absolute path. Null pointers stand for unset variables.
std::optional<std::filesystem::path> autostart_folder(const char* home, const char* config_home_env);

std::filesystem::path autostart_path(const std::filesystem::path& folder, std::string_view dbus_id);

// The entry's text for the bundle (an absolute path): the launcher's entry
// with at_login_argument, without our marks (it is not a launcher).
std::optional<std::string> render_autostart_entry(const std::filesystem::path& bundle, const std::string& app_id,
                                                  std::string_view name, std::string_view url);

// Writes the entry atomically, making the folder when needed.
Status write_autostart_entry(const std::filesystem::path& folder, const std::filesystem::path& bundle,
                             const std::string& app_id, std::string_view name, std::string_view url);
// Removes the entry; no entry is not a failure.
Status remove_autostart_entry(const std::filesystem::path& folder, const std::string& app_id);
// True when there is an entry for the app (whatever it holds).
bool has_autostart_entry(const std::filesystem::path& folder, const std::string& app_id);
// True when the entry holds exactly what write_autostart_entry would write
// now; false after the bundle moved or its name or address changed.
bool autostart_is_current(const std::filesystem::path& folder, const std::filesystem::path& bundle,
                          const std::string& app_id, std::string_view name, std::string_view url);

}  // namespace vellmark::desktop
