/*
 * Makes the bundle's icon by running two outside programs in turn: sips once for each row of the
 * size table, then iconutil on the whole scratch folder. The first failure ends the stage and
 * leaves the scratch folder as it stands.
 */
#include "icon_stage.hpp"

#include <iostream>
#include <mutex>
#include <system_error>

#include "bundle_layout.hpp"
#include "child_process.hpp"

namespace vellmark::builder {

namespace fs = std::filesystem;

bool run_icon_stage(const BundlePaths& paths, const std::string& icon, const std::optional<fs::path>& resource_folder,
                    const fs::path& sips, const fs::path& iconutil) {
  const fs::path& scratch = paths.scratch;

  fs::path source = icon;
  // The match is exact, so "Default" is taken as a file path.
  if (icon == "default") {
    auto resolved = resolve_resource(resource_folder, default_icon_resource);
    if (!resolved) {
      std::cerr << "Failed to resolve default icon\n";
      return false;
    }
    source = *resolved;
  }

  // Every row is resampled from the source itself, never from an earlier output.
  for (const auto& row : icon_sizes) {
    const std::string pixels = std::to_string(row.pixels);
    const fs::path target = scratch / row.file_name;
    if (!run_and_wait(sips, {"-z", pixels, pixels, source.string(), "--out", target.string()})) return false;
  }
  if (!run_and_wait(iconutil, {"-c", "icns", scratch.string()})) return false;

  std::error_code error;
  // iconutil reads this folder, so it can go only now; a failed removal fails the stage.
  fs::remove_all(scratch, error);
  return !error;
}

}  // namespace vellmark::builder
