#include "desktop_standing.hpp"
#include "common/bundle_layout.hpp"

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

std::vector<std::string> window_icons(const std::optional<std::string>& icns) {
  std::vector<std::string> pngs;
  if (!icns) return pngs;
  auto elements = desktop::read_icns(*icns);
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

fs::path bundle_folder(const fs::path& executable) {
  // The folder two levels up holds what config.json sits beside; in a bundle
  // that is Contents, and the folder above it is the bundle.
  return executable.parent_path().parent_path().parent_path();
}

void add_desktop_standing(shell::AppDescription& description, const desktop::BundleFacts& facts,
                          const std::optional<desktop::XdgDirs>& dirs) {
  description.application_id = desktop::dbus_app_id(facts.app_id);
  if (dirs) {
    auto folders = desktop::site_data_folders(*dirs, facts.app_id);
    description.website_data = shell::WebsiteDataFolders{folders.data, folders.cache};
  }
  description.icon_pngs = window_icons(facts.icns);
}

Status refresh_launcher(const fs::path& executable, const desktop::BundleFacts& facts, const AppConfig& config,
                        const std::optional<desktop::XdgDirs>& dirs) {
  if (!enclosing_bundle(executable) || !dirs) return Status::ok();
  if (desktop::launcher_is_current(*dirs, facts, config.title, config.url)) return Status::ok();
  return desktop::register_bundle(*dirs, facts, config.title, config.url);
}

}  // namespace vellmark::runtime
