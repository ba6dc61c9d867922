#include "bundle_builder.hpp"

#include <sys/stat.h>
#include <cerrno>
#include <iostream>
#include <mutex>
#include <system_error>

#include "bundle_layout.hpp"
#include "common/file_io.hpp"
#include "icon_stage.hpp"
#include "app_request/form_rules.hpp"
#include "app_request/web_address.hpp"
#include "template_stage.hpp"
#include "text_substitution.hpp"

namespace vellmark::builder {

namespace fs = std::filesystem;

namespace {

// mkdir itself applies the umask to 0777. An already existing entry counts as
// failure so that a build never writes into something it did not create.
bool make_folder(const fs::path& folder) { return ::mkdir(folder.c_str(), 0777) == 0; }

}  // namespace

std::optional<BundlePaths> run_directory_stage(const std::optional<fs::path>& home, const std::string& name,
                                               const PathRecords& records) {
  if (!home) return std::nullopt;
  const fs::path downloads = *home / downloads_folder;
  const fs::path bundle = downloads / (name + std::string(bundle_suffix));
  // The settings hold UTF-8 text; a path that is not cannot be kept there.
  if (!is_valid_utf8(bundle.native())) return std::nullopt;

  std::unique_lock<std::mutex> app_folder_lock;
  if (records.app_folder) {
    app_folder_lock = std::unique_lock(records.app_folder->mutex);
    records.app_folder->text = bundle.native();
  }

  // symlink_status: a link occupies the name even when it leads nowhere.
  std::error_code error;
  if (fs::exists(fs::symlink_status(bundle, error))) return std::nullopt;

  fs::create_directories(downloads, error);
  if (error || !make_folder(bundle)) return std::nullopt;

  const fs::path contents = bundle / contents_folder;
  if (!make_folder(contents)) return std::nullopt;
  if (!make_folder(contents / macos_folder)) return std::nullopt;
  const fs::path resources = contents / resources_folder;
  if (!make_folder(resources)) return std::nullopt;
  const fs::path scratch = resources / iconset_folder;
  if (!make_folder(scratch)) return std::nullopt;

  if (records.icons_folder) {
    std::lock_guard icons_lock(records.icons_folder->mutex);
    records.icons_folder->text = scratch.native();
  }
  return BundlePaths{bundle, scratch};
}

bool run_runtime_stage(const BundlePaths& paths, const std::optional<fs::path>& resource_folder) {
  const fs::path target = paths.bundle / contents_folder / macos_folder / runtime_file;

  auto runtime = resolve_resource(resource_folder, runtime_resource);
  if (!runtime) {
    std::cerr << "failed to resolve VellmarkApp file\n";
    return false;
  }
  // The bundle's executable is executable only because the resource is.
  return static_cast<bool>(copy_file_keeping_mode(*runtime, target));
}

std::optional<fs::path> build_bundle(const BuildEnvironment& environment, const BuildRequest& request) {
  // The page checks both too; nothing it sends is trusted with a path, a
  // property list or a configuration without being checked again here.
  if (app_request::broken_form_rule(request.name, request.url) || !app_request::normalise_web_address(request.url)) {
    return std::nullopt;
  }
  const auto paths = run_directory_stage(environment.home, request.name, environment.records);
  const bool built =
      paths &&
      run_icon_stage(*paths, request.icon, environment.resource_folder, environment.sips, environment.iconutil) &&
      run_plist_stage(*paths, request.name, environment.resource_folder) &&
      run_config_stage(*paths, request.name, request.url, environment.address_placeholder,
                       environment.resource_folder) &&
      run_runtime_stage(*paths, environment.resource_folder);
  if (!built) return std::nullopt;
  return paths->bundle;
}

bool create_app(const BuildEnvironment& environment, const BuildRequest& request) {
  return build_bundle(environment, request).has_value();
}

}  // namespace vellmark::builder
