#pragma once
// The body of create_app: writes <name>.app into the user's Downloads folder
// in a fixed order (folders, icon, Info.plist, config.json, runtime last) and
// answers whether every stage succeeded. The bundle is built under a hidden
// name and takes its own only when whole; a failed build leaves nothing.
#include <filesystem>
#include <optional>
#include <string>

#include "bundle_paths.hpp"
#include "common/guarded_text.hpp"
#include "common/result.hpp"

namespace vellmark::builder {

struct BuildRequest {
  std::string name;  // letters and spaces, as the form requires
  std::string url;
  std::string icon;  // a PNG path, or exactly "default"
};

// Where a build notes the paths it writes, for whoever shows or cleans up
// after it; either may be left out.
struct PathRecords {
  GuardedText* app_folder = nullptr;
  GuardedText* icons_folder = nullptr;
};

struct BuildEnvironment {
  std::optional<std::filesystem::path> home;             // nothing when unknown
  std::optional<std::filesystem::path> resource_folder;  // the maker's resources
  std::filesystem::path sips;
  std::filesystem::path iconutil;
  std::string address_placeholder;  // the maker's web address
  PathRecords records;
};

// Refuses an existing bundle path, creates the folder skeleton under a hidden
// name in the same folder and answers where this build writes; the paths are also noted in `records`, each held
// locked while the stage runs. Later stages take the answer, never the records.
Result<BundlePaths> run_directory_stage(const std::optional<std::filesystem::path>& home, const std::string& name,
                                        const PathRecords& records = {});

// Copies the runtime executable into the bundle, keeping its permission bits.
Status run_runtime_stage(const BundlePaths& paths, const std::optional<std::filesystem::path>& resource_folder);

// The whole build; the bundle's path when every stage succeeded, else what
// failed. Nothing is written for a name or address the form would refuse or
// an address that does not parse.
Result<std::filesystem::path> build_bundle(const BuildEnvironment& environment, const BuildRequest& request);

}  // namespace vellmark::builder
