#include "launcher_refresh.hpp"

#include "bundle_location.hpp"

namespace vellmark::runtime {

Status refresh_launcher(const std::filesystem::path& executable, const desktop::BundleFacts& facts,
                        const AppConfig& config, const std::optional<desktop::XdgDirs>& dirs) {
  if (!enclosing_bundle(executable) || !dirs) return Status::ok();
  if (desktop::launcher_is_current(*dirs, facts, config.title, config.url)) return Status::ok();
  return desktop::register_bundle(*dirs, facts, config.title, config.url);
}

}  // namespace vellmark::runtime
