#include "site_app_identity.hpp"

#include "desktop/app_identity.hpp"
#include "desktop/icns_reader.hpp"

namespace vellmark::runtime {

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

void add_site_app_identity(shell::AppDescription& description, const desktop::BundleFacts& facts,
                           const std::optional<desktop::XdgDirs>& dirs) {
  description.application_id = desktop::dbus_app_id(facts.app_id);
  if (dirs) {
    auto folders = desktop::site_data_folders(*dirs, facts.app_id);
    description.website_data = shell::WebsiteDataFolders{folders.data, folders.cache};
  }
  description.icon_pngs = window_icons(facts.icns);
}

}  // namespace vellmark::runtime
