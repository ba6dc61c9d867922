/*
 * Writes, removes and checks the entry that starts a site app at login. The text to write and the
 * text a check compares against come from the same rendering, so the two cannot drift apart. No
 * state is kept between calls: the entry's path is worked out anew from the folder and the app's
 * identifier, so both must be the same in each call for one app.
 */
#include "desktop/autostart.hpp"

#include <system_error>

#include "common/file_io.hpp"
#include "desktop/app_identity.hpp"
#include "desktop/desktop_entry.hpp"
#include "desktop/launcher.hpp"

namespace vellmark::desktop {

namespace fs = std::filesystem;

std::optional<fs::path> autostart_folder(const char* home, const char* config_home_env) {
  // An empty or relative value is passed over like an unset one: "conf" with a home of /home/u
  // gives /home/u/.config/autostart.
  if (config_home_env && fs::path(config_home_env).is_absolute()) return fs::path(config_home_env) / "autostart";
  if (home && fs::path(home).is_absolute()) return fs::path(home) / ".config" / "autostart";
  return std::nullopt;
}

fs::path autostart_path(const fs::path& folder, std::string_view dbus_id) {
  return folder / launcher_file_name(dbus_id);
}

std::optional<std::string> render_autostart_entry(const fs::path& bundle, const std::string& app_id,
                                                  std::string_view name, std::string_view url) {
  LauncherEntry entry = site_app_entry(bundle, app_id, name, url);
  entry.own_keys.clear();
  // Assigned, not appended: arguments already in the launcher's entry are not carried over.
  entry.arguments = {std::string(at_login_argument)};
  // The session hands it no address.
  entry.takes_address = false;
  return render_desktop_entry(entry);
}

Status write_autostart_entry(const fs::path& folder, const fs::path& bundle, const std::string& app_id,
                             std::string_view name, std::string_view url) {
  if (!bundle.is_absolute()) return Error{"the bundle path " + bundle.string() + " is not absolute"};
  const std::optional<std::string> text = render_autostart_entry(bundle, app_id, name, url);
  if (!text) return Error{"the app's name, address or path is not text a desktop entry can hold"};
  return replace_file(autostart_path(folder, dbus_app_id(app_id)), *text, {.make_folders = true});
}

Status remove_autostart_entry(const fs::path& folder, const std::string& app_id) {
  const fs::path path = autostart_path(folder, dbus_app_id(app_id));
  std::error_code error;
  // A missing file is told by the return value and leaves error clear, so it ends in ok.
  fs::remove(path, error);
  if (error) return Error{"cannot remove " + path.string() + ": " + error.message()};
  return Status::ok();
}

bool has_autostart_entry(const fs::path& folder, const std::string& app_id) {
  std::error_code error;
  // Links are not followed, so a dangling one counts as an entry, and so does a path whose status
  // cannot be read for a reason other than absence.
  return fs::symlink_status(autostart_path(folder, dbus_app_id(app_id)), error).type() != fs::file_type::not_found;
}

bool autostart_is_current(const fs::path& folder, const fs::path& bundle, const std::string& app_id,
                          std::string_view name, std::string_view url) {
  const std::optional<std::string> text = render_autostart_entry(bundle, app_id, name, url);
  if (!text) return false;
  // The expected length is limit enough, since a longer file could not be equal.
  const auto written = read_file(autostart_path(folder, dbus_app_id(app_id)), text->size(), FinalLink::refuse);
  return written && *written == *text;
}

}  // namespace vellmark::desktop
