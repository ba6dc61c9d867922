#include "app_listing.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "app_running.hpp"
#include "common/app_config.hpp"
#include "common/bundle_layout.hpp"
#include "common/file_descriptor.hpp"
#include "common/file_io.hpp"
#include "common/glib_owner.hpp"
#include "common/runtime_stamp.hpp"
#include "desktop/app_identity.hpp"
#include "desktop/launcher.hpp"
#include "folder_size.hpp"

namespace vellmark::made_apps {

namespace fs = std::filesystem;

namespace {

// Far above any entry we write; a stray huge file is not loaded.
constexpr std::size_t entry_limit = 64 * 1024;

std::optional<std::string> entry_string(GKeyFile* file, std::string_view key) {
  const GCharPtr value(g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, std::string(key).c_str(), nullptr));
  if (!value) return std::nullopt;
  return std::string(value.get());
}

// Read as the runtime reads it: a FIFO or a link in its place is no config.
std::optional<AppConfig> read_config(const fs::path& bundle) {
  const auto text = read_file(bundle::bundle_files(bundle).config, app_config_limit, FinalLink::refuse);
  if (!text) return std::nullopt;
  auto read = read_app_config(*text);
  if (!read) return std::nullopt;
  return std::move(*read);
}

// What the app's next start would make of its entry: it rewrites an entry
// that differs from what registering the bundle writes now.
AppState bundle_state(const MadeApp& app, const desktop::XdgDirs& dirs) {
  struct stat info {};
  if (::stat(runtime_path(app.bundle).c_str(), &info) != 0) {
    // Only a bundle that is not there is missing: one that cannot be looked
    // at now (a folder without access, a failing disk) may well come back.
    return errno == ENOENT || errno == ENOTDIR ? AppState::missing : AppState::moved;
  }
  if (!S_ISREG(info.st_mode)) return AppState::missing;
  const auto config = read_config(app.bundle);
  if (!config) return AppState::moved;
  const bool same_entry = desktop::launcher_paths(dirs, app.id).entry == app.entry &&
                          desktop::dbus_app_id(desktop::bundle_app_id(app.bundle)) == app.id;
  return same_entry && desktop::launcher_is_current(dirs, app.bundle, config->title, config->url) ? AppState::ok
                                                                                                  : AppState::moved;
}

}  // namespace

fs::path runtime_path(const fs::path& bundle) { return bundle::bundle_files(bundle).runtime; }

Result<FileDescriptor> open_runtime_folder(const fs::path& bundle) {
  FileDescriptor folder(::open(bundle.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  fs::path step = bundle;
  for (std::string_view below : {vellmark::bundle::contents_folder, vellmark::bundle::macos_folder}) {
    if (!folder.valid()) break;
    step /= below;
    folder = FileDescriptor(
        ::openat(folder.get(), std::string(below).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  if (folder.valid()) return folder;
  const int failure = errno;
  struct stat info {};
  if (::lstat(step.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    return Error{step.string() + " is a symbolic link, not followed"};
  }
  return Error{"cannot open " + step.string() + ": " + std::generic_category().message(failure)};
}

bool bundle_holds_app(const MadeApp& app) {
  if (app.bundle.extension() != bundle::suffix) return false;
  const auto folder = open_runtime_folder(app.bundle);
  struct stat info {};
  return folder &&
         ::fstatat(folder->get(), std::string(bundle::runtime_file).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(info.st_mode) && desktop::dbus_app_id(desktop::bundle_app_id(app.bundle)) == app.id;
}

std::optional<MadeApp> read_made_app(const fs::path& entry, const desktop::XdgDirs& dirs,
                                     std::string_view our_runtime) {
  // Only a plain file, read without waiting at open: a FIFO in the
  // applications folder would otherwise hold every command up for ever.
  const auto text = read_file(entry, entry_limit);
  if (!text) return std::nullopt;
  const GKeyFilePtr file(g_key_file_new());
  if (!g_key_file_load_from_data(file.get(), text->data(), text->size(), G_KEY_FILE_NONE, nullptr)) {
    return std::nullopt;
  }
  auto bundle = entry_string(file.get(), desktop::bundle_key);
  auto bundle_id = entry_string(file.get(), desktop::app_id_key);
  auto address = entry_string(file.get(), desktop::address_key);
  auto name = entry_string(file.get(), "Name");
  if (!bundle || !bundle_id || !address || !name) return std::nullopt;
  // The marks must agree with the file they are in: the identifier names the
  // data folders that remove deletes, so an entry (a copy, or one written
  // by anyone) can speak only for the app whose launcher file it is.
  if (desktop::dbus_app_id(*bundle_id) != entry.stem().string() || !fs::path(*bundle).is_absolute()) {
    return std::nullopt;
  }

  MadeApp app;
  app.name = std::move(*name);
  app.address = std::move(*address);
  app.id = entry.stem().string();
  app.bundle_id = std::move(*bundle_id);
  app.bundle = std::move(*bundle);
  app.entry = entry;
  app.state = bundle_state(app, dirs);
  if (app.state != AppState::missing && app_runs(app, dirs)) app.state = AppState::running;
  if (app.state != AppState::missing) {
    if (const auto runtime = read_file(runtime_path(app.bundle), runtime_file_limit, FinalLink::refuse)) {
      app.runtime_version = read_runtime_stamp(*runtime);
      app.runtime_current = *runtime == our_runtime;
    }
  }
  const auto folders = desktop::site_data_folders(dirs, app.bundle_id);
  app.data_bytes = allocated_bytes(folders.data) + allocated_bytes(folders.cache);
  return app;
}

Result<std::vector<MadeApp>> find_made_apps(const desktop::XdgDirs& dirs, std::string_view our_runtime) {
  std::vector<MadeApp> apps;
  const fs::path folder = dirs.data_home / "applications";
  std::error_code error;
  fs::directory_iterator items(folder, error);
  for (; !error && items != fs::directory_iterator(); items.increment(error)) {
    if (items->path().extension() != ".desktop") continue;
    if (auto app = read_made_app(items->path(), dirs, our_runtime)) apps.push_back(std::move(*app));
  }
  // No folder: nothing made yet. Any other failure must not read as that.
  if (error && error != std::errc::no_such_file_or_directory) {
    return Error{"cannot read " + folder.string() + ": " + error.message()};
  }
  std::sort(apps.begin(), apps.end(),
            [](const MadeApp& a, const MadeApp& b) { return std::tie(a.name, a.id) < std::tie(b.name, b.id); });
  return apps;
}

std::string_view state_name(AppState state) {
  switch (state) {
    case AppState::ok: return "ok";
    case AppState::running: return "running";
    case AppState::moved: return "moved";
    case AppState::missing: return "missing";
  }
  return "missing";
}

}  // namespace vellmark::made_apps
