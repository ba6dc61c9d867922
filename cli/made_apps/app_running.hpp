#pragma once
// Keeping a made app from running while its files change: its one-instance
// lock (which it takes where no session bus is) and its name on the session
// bus (which GApplication takes where one is).
#include "common/file_descriptor.hpp"
#include "common/result.hpp"
#include "desktop/xdg_dirs.hpp"
#include "made_app.hpp"

namespace vellmark::made_apps {

// Held until destroyed: an app that starts meanwhile without a session bus
// finds its lock taken and leaves.
struct AppHold {
  FileDescriptor lock{-1};
};

// The hold, or an error naming the app when it runs now.
Result<AppHold> hold_stopped_app(const MadeApp& app, const desktop::XdgDirs& dirs);

}  // namespace vellmark::made_apps
