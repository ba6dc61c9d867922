/*
 * Chooses the user's data and cache folders and forms the folders of one app below them. The rules
 * sit in xdg_dirs, which works on plain strings; xdg_dirs_from_environment just feeds it the
 * process variables. Nothing is created on disk.
 */
#include "desktop/xdg_dirs.hpp"

#include <cstdlib>

#include "common/product_names.hpp"
#include "desktop/app_identity.hpp"

namespace vellmark::desktop {
namespace {

namespace fs = std::filesystem;

// The variable's path when it is set and absolute; the rules say to ignore a
// relative one rather than resolve it against some working folder.
std::optional<fs::path> absolute_or_nothing(const char* value) {
  if (value == nullptr || *value == '\0') return std::nullopt;
  fs::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<XdgDirs> xdg_dirs(const char* home, const char* data_home_env, const char* cache_home_env) {
  const std::optional<fs::path> home_path = absolute_or_nothing(home);
  auto folder = [&](const char* env, const char* under_home) -> std::optional<fs::path> {
    if (auto path = absolute_or_nothing(env)) return path;
    if (home_path) return *home_path / under_home;
    return std::nullopt;
  };
  std::optional<fs::path> data = folder(data_home_env, ".local/share");
  std::optional<fs::path> cache = folder(cache_home_env, ".cache");
  // Both or nothing: with no home, /d for the data does not help when the cache variable is unset.
  if (!data || !cache) return std::nullopt;
  return XdgDirs{std::move(*data), std::move(*cache)};
}

std::optional<XdgDirs> xdg_dirs_from_environment() {
  return xdg_dirs(std::getenv("HOME"), std::getenv("XDG_DATA_HOME"), std::getenv("XDG_CACHE_HOME"));
}

SiteDataFolders site_data_folders(const XdgDirs& dirs, std::string_view app_id) {
  // Has to be a single relative component: joining an absolute path with / would discard
  // everything to its left.
  const std::string name = data_folder_name(app_id);
  return {dirs.data_home / names::data_folder / names::apps_folder / name,
          dirs.cache_home / names::data_folder / names::apps_folder / name};
}

}  // namespace vellmark::desktop
