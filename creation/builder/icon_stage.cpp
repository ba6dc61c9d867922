/*
 * Makes the bundle's icon with two outside tools: one resizes the source picture into the scratch
 * folder, the other packs that folder. Nothing here creates the scratch folder, so it must exist
 * beforehand, and a failing tool leaves it in place.
 */
#include "icon_stage.hpp"

#include <mutex>
#include <system_error>

#include "common/child_process.hpp"
#include "maker_resources.hpp"

namespace vellmark::builder {

namespace fs = std::filesystem;

Status run_icon_stage(const BundlePaths& paths, const std::string& icon, const std::optional<fs::path>& resource_folder,
                      const fs::path& sips, const fs::path& iconutil) {
  const fs::path& scratch = paths.scratch;

  fs::path source = icon;
  if (icon == "default") {
    auto resolved = resolve_resource(resource_folder, default_icon_resource);
    if (!resolved) return Error{"Failed to resolve default icon"};
    source = *resolved;
  }

  // Every row is resampled from the source itself, never from an earlier output.
  for (const auto& row : icon_set_pictures) {
    const std::string pixels = std::to_string(row.pixels);
    const fs::path target = scratch / row.file_name;
    // The tool takes height, then width; the same number twice gives a square, so a 300x200 source
    // is stretched.
    if (Status resized =
            run_tool(sips, {"-z", pixels, pixels, source.string(), "--out", target.string()}, tool_time_limit);
        !resized) {
      return Error{"the " + pixels + "-pixel icon: " + resized.error()};
    }
  }
  if (Status packed = run_tool(iconutil, {"-c", "icns", scratch.string()}, tool_time_limit); !packed) return packed;

  // Only after packing, which reads this folder; the error code turns a failed removal into a
  // Status instead of an exception.
  std::error_code error;
  fs::remove_all(scratch, error);
  if (error) return Error{"cannot remove " + scratch.string() + ": " + error.message()};
  return Status::ok();
}

}  // namespace vellmark::builder
