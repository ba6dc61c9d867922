#pragma once
// Create as both fronts run it, the maker's form and the vellmark command:
// the bundle built, then put into the applications menu.
#include <filesystem>
#include <optional>
#include <string>

#include "creation/builder/bundle_builder.hpp"
#include "desktop/xdg_dirs.hpp"

namespace vellmark::creation {

// The builder's environment on this machine: the user's home folder, the
// maker's resource folder and the image tools the build configuration names
// (relative ones inside that folder). No path records: a front that shows
// them (the maker) sets its own.
builder::BuildEnvironment real_build_environment(const std::optional<std::filesystem::path>& resource_folder);

struct CreatedApp {
  std::filesystem::path bundle;
  // The bundle is what Create promises: a launcher entry that could not be
  // written is reported here, and the Create still succeeded.
  std::optional<std::string> registration_failure;
};

// What failed when the build did. Without `dirs` (no usable home folder)
// the app cannot be registered.
Result<CreatedApp> create_and_register(const builder::BuildEnvironment& environment,
                                       const builder::BuildRequest& request,
                                       const std::optional<desktop::XdgDirs>& dirs);

}  // namespace vellmark::creation
