#include "app_running.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "common/file_io.hpp"
#include "common/glib_owner.hpp"
#include "common/instance_lock.hpp"
#include "file_locks.hpp"

namespace vellmark::made_apps {

namespace fs = std::filesystem;

namespace {

constexpr int bus_call_milliseconds = 5000;

// The session bus the desktop gave us, if any. GIO's own lookup would, on
// X11 without one, start a bus just to ask it; an app on a bus started that
// way is found by its lock.
std::optional<std::string> session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const fs::path socket = fs::path(runtime) / "bus";
    std::error_code error;
    if (fs::is_socket(socket, error)) return "unix:path=" + socket.string();
  }
  return std::nullopt;
}

bool owns_bus_name(const std::string& name) {
  const auto address = session_bus_address();
  if (!address) return false;
  const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  const GObjectPtr<GDBusConnection> bus(
      g_dbus_connection_new_for_address_sync(address->c_str(), flags, nullptr, nullptr, nullptr));
  if (!bus) return false;
  GVariant* reply =
      g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
                                  G_DBUS_CALL_FLAGS_NONE, bus_call_milliseconds, nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

// Whether process `pid` has the file open.
bool has_open(int pid, const struct stat& file) {
  std::error_code error;
  fs::directory_iterator fds(fs::path("/proc") / std::to_string(pid) / "fd", error);
  for (; !error && fds != fs::directory_iterator(); fds.increment(error)) {
    struct stat open {};
    if (::stat(fds->path().c_str(), &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino) {
      return true;
    }
  }
  return false;
}

// Whether a process holds a whole-file lock on the file. The kernel names
// a file by the device of its file system, which is not always the one
// stat gives (a btrfs subvolume has a device of its own): a lock on the
// same inode number is then the file's only if its holder has it open.
bool lock_held(const struct stat& file) {
  const auto text = read_file("/proc/locks", 16 * 1024 * 1024);
  if (!text) return false;
  for (const ListedLock& lock : whole_file_locks(*text)) {
    if (lock.inode != file.st_ino) continue;
    if ((lock.major == ::major(file.st_dev) && lock.minor == ::minor(file.st_dev)) || has_open(lock.pid, file)) {
      return true;
    }
  }
  return false;
}

}  // namespace

Result<AppHold> hold_stopped_app(const MadeApp& app, const desktop::XdgDirs& dirs, LockFile lock_file) {
  const Error running{app.name + " is running; quit it first"};
  AppHold hold;
  const fs::path folder = desktop::site_data_folders(dirs, app.bundle_id).data;
  // Made where the data folder is, as the app makes it; no folder, no data
  // an app could be using. A data folder that is a link is not the app's
  // own: nothing is made in what it names.
  std::error_code error;
  const bool own_folder = fs::is_directory(fs::symlink_status(folder, error));
  auto file = open_lock_file(folder, own_folder ? lock_file : LockFile::use_existing);
  if (file && own_folder) {
    // An app that has just quit holds its lock a moment longer, until the
    // engine's helpers have finished writing its data.
    const LockState state = take_instance_lock(file->get(), std::chrono::seconds(10));
    if (state == LockState::HeldElsewhere) return running;
    if (state == LockState::Taken) hold.lock = std::move(*file);
  }
  if (owns_bus_name(app.id)) return running;
  return hold;
}

bool app_runs(const MadeApp& app, const desktop::XdgDirs& dirs) {
  const auto file = open_lock_file(desktop::site_data_folders(dirs, app.bundle_id).data, LockFile::use_existing);
  struct stat info {};
  if (file && ::fstat(file->get(), &info) == 0) {
    char note[16] = {};
    const ssize_t got = ::pread(file->get(), note, sizeof note, 0);
    const bool ending = got > 0 && std::string_view(note, static_cast<std::size_t>(got)) == lock_note_ending;
    if (lock_held(info)) return !ending;
  }
  return owns_bus_name(app.id);
}

}  // namespace vellmark::made_apps
