#pragma once
// Making a site-app bundle known to the desktop: a launcher file and its icon
// in the user's data folder, under the bundle's D-Bus style id.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "desktop/desktop_entry.hpp"
#include "desktop/xdg_dirs.hpp"

namespace vellmark::desktop {

struct LauncherPaths {
  std::filesystem::path entry;               // applications/<id>.desktop
  std::vector<std::filesystem::path> icons;  // hicolor 128, 256 and 512 px
};

LauncherPaths launcher_paths(const XdgDirs& dirs, std::string_view dbus_id);

// Keys that mark a launcher file as one of ours and say, without the bundle,
// which app it stands for: the bundle's path, its identifier from Info.plist
// (which names its site-data folders) and its web address.
inline constexpr std::string_view bundle_key = "X-Vellmark-Bundle";
inline constexpr std::string_view app_id_key = "X-Vellmark-Id";
inline constexpr std::string_view address_key = "X-Vellmark-Address";

// The launcher entry of a site app: its runtime, named by its D-Bus style id
// (icon and window class), its address as the comment, and our marks; it
// takes an address to show.
LauncherEntry site_app_entry(const std::filesystem::path& bundle, const std::string& app_id, std::string_view name,
                             std::string_view url);

// What registration needs of a bundle, read from its files once: a program
// that also needs the id or the icon (the runtime, at every start) reads
// them only here.
struct BundleFacts {
  std::filesystem::path bundle;
  std::string app_id;               // bundle_app_id's answer
  std::optional<std::string> icns;  // Contents/Resources/icon.icns, when it can be read
};

BundleFacts read_bundle_facts(const std::filesystem::path& bundle);

// Writes the launcher file for the bundle (which must be an absolute path)
// and its 128, 256 and 512 px icons taken from Contents/Resources/icon.icns.
// Each file is replaced atomically. Sizes the icon file lacks are removed,
// so an icon from an earlier registration never outlives the bundle's own;
// a missing or unreadable icon file leaves the app without icons but still
// registered. The launcher file is written last, so once it is current the
// icons are too.
Status register_bundle(const XdgDirs& dirs, const BundleFacts& facts, std::string_view name, std::string_view url);
Status register_bundle(const XdgDirs& dirs, const std::filesystem::path& bundle, std::string_view name,
                       std::string_view url);

// True when the launcher file holds exactly what register_bundle would write
// now; false after the bundle moved or its name, address or id changed.
// Reads the launcher file, and Info.plist when given a path: cheap enough
// for every start.
bool launcher_is_current(const XdgDirs& dirs, const BundleFacts& facts, std::string_view name, std::string_view url);
bool launcher_is_current(const XdgDirs& dirs, const std::filesystem::path& bundle, std::string_view name,
                         std::string_view url);

}  // namespace vellmark::desktop
