#include "desktop_standing.hpp"
#include "common/bundle_layout.hpp"

#include "common/file_io.hpp"
#include "desktop/app_identity.hpp"
#include "desktop/icns_reader.hpp"
#include "desktop/launcher.hpp"

namespace vellmark::runtime {

namespace layout = vellmark::bundle;

namespace fs = std::filesystem;

namespace {

// Window-manager icons above this side cost memory in every X client that
// reads them and are never drawn that large.
constexpr uint32_t largest_window_icon = 256;

std::vector<std::string> window_icons(const fs::path& icns_file) {
  std::vector<std::string> pngs;
  // Close-on-exec and bounded, like every file the programs read.
  const auto bytes = read_file(icns_file, desktop::icns_file_limit);
  if (!bytes) return pngs;
  auto elements = desktop::read_icns(*bytes);
  if (!elements) return pngs;
  for (auto& [side, png] : desktop::square_pngs(*elements)) {
    if (side <= largest_window_icon) pngs.push_back(std::move(png));
  }
  return pngs;
}

}  // namespace

std::optional<fs::path> enclosing_bundle(const fs::path& executable) {
  return layout::enclosing_bundle(executable, layout::runtime_file);
}

void add_desktop_standing(shell::AppDescription& description, const fs::path& executable,
                          const std::optional<desktop::XdgDirs>& dirs) {
  // The folder two levels up holds what config.json sits beside; in a bundle
  // that is Contents, and the folder above it is the bundle.
  const fs::path contents = executable.parent_path().parent_path();
  const std::string app_id = desktop::bundle_app_id(contents.parent_path());
  description.application_id = desktop::dbus_app_id(app_id);
  if (dirs) {
    auto folders = desktop::site_data_folders(*dirs, app_id);
    description.website_data = shell::WebsiteDataFolders{folders.data, folders.cache};
  }
  description.icon_pngs = window_icons(contents / layout::resources_folder / layout::icon_file);
}

Status refresh_launcher(const fs::path& executable, const AppConfig& config,
                        const std::optional<desktop::XdgDirs>& dirs) {
  auto bundle = enclosing_bundle(executable);
  if (!bundle || !dirs) return Status::ok();
  if (desktop::launcher_is_current(*dirs, *bundle, config.title, config.url)) return Status::ok();
  return desktop::register_bundle(*dirs, *bundle, config.title, config.url);
}

}  // namespace vellmark::runtime
