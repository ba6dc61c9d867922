/*
 * Both functions bring a desktop entry in line with the bundle's present place, title and address.
 * They write only when the entry is no longer current, so repeated starts of an unmoved app leave
 * it alone.
 */
#include "launcher_refresh.hpp"

#include "bundle_location.hpp"
#include "desktop/autostart.hpp"

namespace vellmark::runtime {

Status refresh_launcher(const std::filesystem::path& executable, const desktop::BundleFacts& facts,
                        const AppConfig& config, const std::optional<desktop::XdgDirs>& dirs) {
  if (!enclosing_bundle(executable) || !dirs) return Status::ok();
  if (desktop::launcher_is_current(*dirs, facts, config.title, config.url)) return Status::ok();
  return desktop::register_bundle(*dirs, facts, config.title, config.url);
}

Status refresh_autostart(const std::filesystem::path& executable, const desktop::BundleFacts& facts,
                         const AppConfig& config, const std::optional<std::filesystem::path>& autostart) {
  // An absent entry ends here with ok, so that it cannot count as outdated below and be written
  // anew.
  if (!enclosing_bundle(executable) || !autostart || !desktop::has_autostart_entry(*autostart, facts.app_id)) {
    return Status::ok();
  }
  if (desktop::autostart_is_current(*autostart, facts.bundle, facts.app_id, config.title, config.url)) {
    return Status::ok();
  }
  return desktop::write_autostart_entry(*autostart, facts.bundle, facts.app_id, config.title, config.url);
}

}  // namespace vellmark::runtime
