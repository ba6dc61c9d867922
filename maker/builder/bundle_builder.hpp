#pragma once
// The body of create_app: writes <name>.app into the user's Downloads folder
// in a fixed order (folders, icon, Info.plist, config.json, runtime last) and
// answers whether every stage succeeded. Nothing is rolled back on failure.
#include <filesystem>
#include <optional>
#include <string>

#include "bundle_paths.hpp"

namespace vellmark::builder {

struct BuildRequest {
  std::string name;  // letters and spaces, as the form requires
  std::string url;
  std::string icon;  // a PNG path, or exactly "default"
};

struct BuildEnvironment {
  std::optional<std::filesystem::path> home;             // nothing when unknown
  std::optional<std::filesystem::path> resource_folder;  // the maker's resources
  std::filesystem::path sips;
  std::filesystem::path iconutil;
  std::string address_placeholder;  // the maker's web address
};

// Refuses an existing bundle path, creates the folder skeleton and answers
// where this build writes; the paths are also recorded in APP_FOLDER_PATH
// and ICONS_FOLDER_PATH. Later stages take the answer, never the settings.
std::optional<BundlePaths> run_directory_stage(const std::optional<std::filesystem::path>& home,
                                               const std::string& name);

// Copies the runtime executable into the bundle, keeping its permission bits.
bool run_runtime_stage(const BundlePaths& paths, const std::optional<std::filesystem::path>& resource_folder);

// The whole build; the bundle's path when every stage succeeded.
std::optional<std::filesystem::path> build_bundle(const BuildEnvironment& environment, const BuildRequest& request);

// False, with nothing written, for a name or address the form would refuse
// or an address that does not parse.
bool create_app(const BuildEnvironment& environment, const BuildRequest& request);

}  // namespace vellmark::builder
