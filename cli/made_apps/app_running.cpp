#include "app_running.hpp"

#include <fcntl.h>
#include <gio/gio.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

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

}  // namespace vellmark::made_apps
