/*
 * Turns a site app's bundle, name and address into a launcher file with icons in the user's data
 * folder, and tells later whether that launcher file still fits. Registering and checking both
 * build their text through plan_entry, so equal inputs give equal bytes and a plain comparison is
 * enough. The bundle's own id goes into the file as a mark, while its D-Bus form names the
 * launcher and the icons. The overloads that take a path gather the BundleFacts themselves and
 * hand over to the others.
 */
#include "desktop/launcher.hpp"
#include "common/bundle_layout.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <system_error>

#include "common/file_io.hpp"
#include "common/png_header.hpp"
#include "desktop/app_identity.hpp"
#include "desktop/desktop_entry.hpp"
#include "desktop/icns_reader.hpp"
#include "desktop/png_check.hpp"

namespace vellmark::desktop {

namespace layout = vellmark::bundle;
namespace {

namespace fs = std::filesystem;

// The icon theme sizes we install, in the order of LauncherPaths::icons.
constexpr std::array<std::uint32_t, 3> icon_sides{128, 256, 512};

// `text` is empty when a value cannot be written in a launcher file; the paths are filled in
// either way.
struct PlannedEntry {
  fs::path path;
  std::vector<fs::path> icons;
  std::optional<std::string> text;
};

PlannedEntry plan_entry(const XdgDirs& dirs, const fs::path& bundle, const std::string& app_id, std::string_view name,
                        std::string_view url) {
  LauncherPaths paths = launcher_paths(dirs, dbus_app_id(app_id));
  return {std::move(paths.entry), std::move(paths.icons),
          render_desktop_entry(site_app_entry(bundle, app_id, name, url))};
}

// For each size we install, the first picture of that side in the file that
// decodes: a damaged one is passed over for a later one of the same side.
std::map<std::uint32_t, std::string> launcher_pictures(const std::vector<IcnsElement>& elements) {
  std::map<std::uint32_t, std::string> chosen;
  for (const IcnsElement& element : elements) {
    const auto size = read_png_size(element.data);
    if (!size || size->width != size->height || chosen.contains(size->width)) continue;
    if (std::find(icon_sides.begin(), icon_sides.end(), size->width) == icon_sides.end()) continue;
    // A side counts as taken only once a picture has decoded. With two 128 px elements of which
    // the first is cut short, the first fails here, 128 stays free, and the second is chosen.
    // Decoding comes last because it costs far more than the header checks above.
    if (png_decodes(element.data, size->width)) chosen.emplace(size->width, element.data);
  }
  return chosen;
}

}  // namespace

LauncherEntry site_app_entry(const fs::path& bundle, const std::string& app_id, std::string_view name,
                             std::string_view url) {
  const std::string dbus_id = dbus_app_id(app_id);
  // Filled by position, so the values must follow the order of LauncherEntry's fields: name,
  // program, icon, window class, comment, then the marks.
  return {std::string(name),
          layout::bundle_files(bundle).runtime,
          dbus_id,
          dbus_id,
          std::string(url),
          {{std::string(bundle_key), bundle.string()},
           {std::string(app_id_key), app_id},
           {std::string(address_key), std::string(url)}},
          {},
          // A link opened with the app from a file manager or another program.
          true};
}

// For "com.vellmark.My_20Site" the entry is applications/com.vellmark.My_20Site.desktop and the
// first icon is icons/hicolor/128x128/apps/com.vellmark.My_20Site.png, both below data_home.
LauncherPaths launcher_paths(const XdgDirs& dirs, std::string_view dbus_id) {
  LauncherPaths paths;
  paths.entry = dirs.data_home / "applications" / launcher_file_name(dbus_id);
  const std::string icon_file = std::string(dbus_id) + ".png";
  for (std::uint32_t side : icon_sides) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    paths.icons.push_back(dirs.data_home / "icons" / "hicolor" / size / "apps" / icon_file);
  }
  return paths;
}

BundleFacts read_bundle_facts(const fs::path& bundle) {
  BundleFacts facts{bundle, bundle_app_id(bundle), std::nullopt};
  if (auto icns = read_file(layout::bundle_files(bundle).icon, icns_file_limit, FinalLink::refuse))
    facts.icns = std::move(*icns);
  return facts;
}

Status register_bundle(const XdgDirs& dirs, const BundleFacts& facts, std::string_view name, std::string_view url) {
  const fs::path& bundle = facts.bundle;
  // The launcher is started from anywhere: a relative path would name
  // whatever sits there relative to the desktop's own working folder.
  if (!bundle.is_absolute()) return Error{"the bundle path " + bundle.string() + " is not absolute"};
  // Planned before anything is written, so a name or address that cannot be rendered leaves the
  // old launcher and icons untouched.
  const PlannedEntry planned = plan_entry(dirs, bundle, facts.app_id, name, url);
  if (!planned.text) {
    return Error{"the app's name, address or path is not text a launcher file can hold"};
  }

  std::map<std::uint32_t, std::string> pictures;
  if (facts.icns) {
    if (const auto elements = read_icns(*facts.icns)) pictures = launcher_pictures(*elements);
  }
  for (std::size_t i = 0; i < icon_sides.size(); ++i) {
    // The same index serves both lists because launcher_paths fills `icons` by walking icon_sides.
    const fs::path& path = planned.icons[i];
    const auto picture = pictures.find(icon_sides[i]);
    if (picture != pictures.end()) {
      if (Status written = replace_file(path, picture->second, {.make_folders = true}); !written) return written;
    } else {
      std::error_code error;
      // Removing a file that does not exist sets no error, so a first registration without icons
      // passes.
      fs::remove(path, error);
      if (error) return Error{"cannot remove the old icon " + path.string() + ": " + error.message()};
    }
  }
  return replace_file(planned.path, *planned.text, {.make_folders = true});
}

Status register_bundle(const XdgDirs& dirs, const fs::path& bundle, std::string_view name, std::string_view url) {
  return register_bundle(dirs, read_bundle_facts(bundle), name, url);
}

// Only the launcher text is compared; `facts.icns` plays no part in the answer.
bool launcher_is_current(const XdgDirs& dirs, const BundleFacts& facts, std::string_view name, std::string_view url) {
  const PlannedEntry planned = plan_entry(dirs, facts.bundle, facts.app_id, name, url);
  if (!planned.text) return false;
  // A longer file cannot be equal: reading stops one byte past the length.
  const auto written = read_file(planned.path, planned.text->size());
  return written && *written == *planned.text;
}

bool launcher_is_current(const XdgDirs& dirs, const fs::path& bundle, std::string_view name, std::string_view url) {
  // The icon stays unread here, since the comparison does not need it.
  return launcher_is_current(dirs, BundleFacts{bundle, bundle_app_id(bundle), std::nullopt}, name, url);
}

}  // namespace vellmark::desktop
