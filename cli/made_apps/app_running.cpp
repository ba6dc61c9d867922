#include "app_running.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "common/file_io.hpp"
#include "common/instance_lock.hpp"

namespace vellmark::made_apps {

namespace fs = std::filesystem;

namespace {

constexpr int bus_call_milliseconds = 5000;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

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
  std::unique_ptr<GDBusConnection, ObjectUnref> bus(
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

}  // namespace

Result<AppHold> hold_stopped_app(const MadeApp& app, const desktop::XdgDirs& dirs, LockFile lock_file) {
  const Error running{app.name + " is running; quit it first"};
  AppHold hold;
  const fs::path lock = desktop::site_data_folders(dirs, app.bundle_id).data / "instance.lock";
  // Made where the data folder is, as the app makes it; no folder, no data
  // an app could be using.
  const int create = lock_file == LockFile::make ? O_CREAT : 0;
  FileDescriptor file(::open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | create, 0600));
  if (file.valid()) {
    // An app that has just quit holds its lock a moment longer, until the
    // engine's helpers have finished writing its data.
    const LockState state = take_instance_lock(file.get(), std::chrono::seconds(10));
    if (state == LockState::HeldElsewhere) return running;
    if (state == LockState::Taken) hold.lock = std::move(file);
  }
  if (owns_bus_name(app.id)) return running;
  return hold;
}

bool lock_listed(std::string_view locks, unsigned major, unsigned minor, unsigned long inode) {
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the device's numbers
  // in hexadecimal, the inode's in decimal. Lines of a lock that others
  // wait for ("1: -> FLOCK ...") name the same file.
  std::size_t start = 0;
  while (start < locks.size()) {
    std::size_t end = locks.find('\n', start);
    if (end == std::string_view::npos) end = locks.size();
    const std::string line(locks.substr(start, end - start));
    start = end + 1;
    char kind[16];
    unsigned file_major = 0, file_minor = 0;
    unsigned long file_inode = 0;
    int pid = 0;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %d %x:%x:%lu", kind, &pid, &file_major, &file_minor,
                    &file_inode) == 5 ||
        std::sscanf(line.c_str(), "%*d: -> %15s %*s %*s %d %x:%x:%lu", kind, &pid, &file_major, &file_minor,
                    &file_inode) == 5) {
      if (std::string_view(kind) == "FLOCK" && file_major == major && file_minor == minor && file_inode == inode) {
        return true;
      }
    }
  }
  return false;
}

bool app_runs(const MadeApp& app, const desktop::XdgDirs& dirs) {
  const fs::path lock = desktop::site_data_folders(dirs, app.bundle_id).data / "instance.lock";
  FileDescriptor file(::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat info {};
  if (file.valid() && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode)) {
    char note[16] = {};
    const ssize_t got = ::pread(file.get(), note, sizeof note, 0);
    const bool ending = got > 0 && std::string_view(note, static_cast<std::size_t>(got)) == lock_note_ending;
    const auto locks = read_file("/proc/locks", 16 * 1024 * 1024);
    if (locks && lock_listed(*locks, ::major(info.st_dev), ::minor(info.st_dev), info.st_ino)) return !ending;
  }
  return owns_bus_name(app.id);
}

}  // namespace vellmark::made_apps
