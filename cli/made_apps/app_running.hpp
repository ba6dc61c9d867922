#pragma once
// Keeping a made app from running while its files change: its one-instance
// lock, which it holds while it runs, and, for an app from before it held
// the lock on a session bus, its name on the bus.
#include "common/file_descriptor.hpp"
#include "common/instance_lock.hpp"
#include "common/result.hpp"
#include "desktop/xdg_dirs.hpp"
#include "made_app.hpp"

namespace vellmark::made_apps {

// Held until destroyed: an app that starts meanwhile finds its lock taken
// and leaves.
struct AppHold {
  FileDescriptor lock{-1};
};

// Whether the lock file is made when the app has none yet: needed while its
// data goes, not while its runtime is swapped (a start then gets the old
// runtime or the new one, and its data folder stays as it was).
using vellmark::LockFile;

// The hold, or an error naming the app when it runs now.
Result<AppHold> hold_stopped_app(const MadeApp& app, const desktop::XdgDirs& dirs, LockFile lock_file);

// Whether the app runs now, told without taking its lock: an app starting
// at that moment must not find it taken. An app that has quit and holds its
// lock only while its engine's helpers finish writing does not run.
bool app_runs(const MadeApp& app, const desktop::XdgDirs& dirs);

}  // namespace vellmark::made_apps
