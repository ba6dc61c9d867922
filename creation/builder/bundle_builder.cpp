#include "bundle_builder.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include "app_request/form_rules.hpp"
#include "app_request/web_address.hpp"
#include "common/bundle_layout.hpp"
#include "common/file_io.hpp"
#include "common/utf8.hpp"
#include "icon_stage.hpp"
#include "maker_resources.hpp"
#include "template_stage.hpp"

namespace vellmark::builder {

namespace fs = std::filesystem;

namespace {

// mkdir itself applies the umask to 0777. An already existing entry counts as
// failure so that a build never writes into something it did not create.
Status make_folder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0777) == 0) return Status::ok();
  return Error{"cannot make " + folder.string() + ": " + std::strerror(errno)};
}

}  // namespace

Result<BundlePaths> run_directory_stage(const std::optional<fs::path>& home, const std::string& name,
                                        const PathRecords& records) {
  if (!home) return Error{"the home folder is unknown"};
  const fs::path downloads = *home / downloads_folder;
  const fs::path bundle = downloads / (name + std::string(bundle::suffix));
  // The settings hold UTF-8 text; a path that is not cannot be kept there.
  if (!is_valid_utf8(bundle.native())) return Error{"the bundle path is not UTF-8"};

  std::unique_lock<std::mutex> app_folder_lock;
  if (records.app_folder) {
    app_folder_lock = std::unique_lock(records.app_folder->mutex);
    records.app_folder->text = bundle.native();
  }

  // symlink_status: a link occupies the name even when it leads nowhere.
  std::error_code error;
  if (fs::exists(fs::symlink_status(bundle, error))) return Error{bundle.string() + " already exists"};

  fs::create_directories(downloads, error);
  if (error) return Error{"cannot make " + downloads.string() + ": " + error.message()};
  // Built under a hidden name of its own and given its name only once whole:
  // a failed build leaves nothing that would block the next try.
  std::string building = (downloads / ("." + name + std::string(bundle::suffix) + ".XXXXXX")).native();
  if (::mkdtemp(building.data()) == nullptr) return Error{"cannot make " + building + ": " + std::strerror(errno)};
  // mkdtemp makes it 0700; a bundle is as readable as any folder the user makes.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(building.c_str(), 0777 & ~mask);
  const fs::path contents = fs::path(building) / bundle::contents_folder;
  const fs::path resources = contents / bundle::resources_folder;
  const fs::path scratch = resources / iconset_folder;
  for (const fs::path& folder : {contents, contents / bundle::macos_folder, resources, scratch}) {
    if (Status made = make_folder(folder); !made) {
      fs::remove_all(building, error);
      return Error{made.error()};
    }
  }

  if (records.icons_folder) {
    std::lock_guard icons_lock(records.icons_folder->mutex);
    records.icons_folder->text = scratch.native();
  }
  return BundlePaths{building, scratch, bundle};
}

Status run_runtime_stage(const BundlePaths& paths, const std::optional<fs::path>& resource_folder) {
  const fs::path target = paths.bundle / bundle::contents_folder / bundle::macos_folder / bundle::runtime_file;

  auto runtime = resolve_resource(resource_folder, runtime_resource);
  if (!runtime) return Error{"failed to resolve VellmarkApp file"};
  // The bundle's executable is executable only because the resource is.
  return copy_file_keeping_mode(*runtime, target);
}

Result<fs::path> build_bundle(const BuildEnvironment& environment, const BuildRequest& request) {
  // The page checks both too; nothing it sends is trusted with a path, a
  // property list or a configuration without being checked again here.
  if (auto broken = app_request::broken_form_rule(request.name, request.url)) return Error{std::string(*broken)};
  if (auto address = app_request::normalise_web_address(request.url); !address) return Error{address.error()};
  const auto paths = run_directory_stage(environment.home, request.name, environment.records);
  if (!paths) return Error{paths.error()};
  // In this order, each only after the one before succeeded.
  Status built =
      run_icon_stage(*paths, request.icon, environment.resource_folder, environment.sips, environment.iconutil);
  if (built) built = run_plist_stage(*paths, request.name, environment.resource_folder);
  if (built) {
    built = run_config_stage(*paths, request.name, request.url, environment.address_placeholder,
                             environment.resource_folder);
  }
  if (built) built = run_runtime_stage(*paths, environment.resource_folder);
  // The name is claimed here, never over an app that another Create
  // finished meanwhile.
  if (built && ::renameat2(AT_FDCWD, paths->bundle.c_str(), AT_FDCWD, paths->finished.c_str(), RENAME_NOREPLACE) != 0) {
    built = Error{errno == EEXIST ? paths->finished.string() + " already exists"
                                  : "cannot name " + paths->finished.string() + ": " + std::strerror(errno)};
  }
  if (!built) {
    std::error_code ignored;
    fs::remove_all(paths->bundle, ignored);
    return Error{built.error()};
  }
  return paths->finished;
}

}  // namespace vellmark::builder
