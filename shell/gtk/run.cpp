// Starting the program: its identity on the desktop, one process per
// identity, and the event loop.
#include <glib-unix.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "backend.hpp"
#include "common/error_line.hpp"
#include "common/handed_address_check.hpp"
#include "data_folder_lock.hpp"
#include "gpu_probe.hpp"

namespace shell {

namespace {

// Without a hardware GPU, compositing would run through a software GL: it
// doubles the web process's memory and gains nothing. WebGL still works
// without it.
bool choose_drawing(const ShellNames& names) {
  const std::string variable = names.variable("GPU");
  const GpuVerdict gpu = decide_gpu(variable, std::getenv(variable.c_str()), "/");
  const char* debug = std::getenv(names.variable("DEBUG").c_str());
  if (debug && std::string_view(debug) == "1") {
    vellmark::say_line({(gpu.hardware ? "GPU compositing on: " : "drawing in software: "), gpu.reason});
  }
  if (!gpu.hardware) {
    // Nothing to share buffers with; set only where the user has not.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  }
  return gpu.hardware;
}

struct Launch {
  GApplication* application;
  AppDescription description;
  Handlers handlers;
  bool gpu;
  std::unique_ptr<gtk::GtkApp> app;
  Status status;
};

void on_activate(GtkApplication* application, gpointer data) {
  auto* launch = static_cast<Launch*>(data);
  if (launch->app) {
    // Another start of the same program: show the one that runs.
    launch->app->present();
    return;
  }
  launch->app = std::make_unique<gtk::GtkApp>(application, std::move(launch->description), std::move(launch->handlers),
                                              launch->gpu);
  launch->status = launch->app->build();
  if (!launch->status) g_application_quit(G_APPLICATION(application));
}

// An address from a later start of the program (its own start placed the
// one it was given as the windows were made).
void on_open(GApplication*, GFile** files, gint count, gchar*, gpointer data) {
  auto* launch = static_cast<Launch*>(data);
  if (!launch->app || !launch->status) return;
  for (gint i = 0; i < count; ++i) {
    const gtk::GCharPtr address(g_file_get_uri(files[i]));
    if (address) launch->app->show_handed(address.get());
  }
}

// This start's address goes to the process that runs: refused ones are
// said here, to whoever started this one, and never handed over. It goes
// from within the run, which leaves the bus cleanly once it is sent.
void hand_over(GApplication* application, std::string address) {
  g_signal_connect(application, "handle-local-options",
                   G_CALLBACK(+[](GApplication* running, GVariantDict*, gpointer data) -> gint {
                     const std::string& address = *static_cast<std::string*>(data);
                     const Status checked = vellmark::check_handed_address(vellmark::address_parts(address));
                     if (!checked) {
                       gtk::say_not_opened(address, checked.error());
                       return 0;
                     }
                     const gtk::GObjectPtr<GFile> file(g_file_new_for_uri(address.c_str()));
                     GFile* files[] = {file.get()};
                     g_application_open(running, files, 1, "");
                     return 0;  // done: nothing is activated
                   }),
                   &address);
  g_application_run(application, 0, nullptr);
}

// A session log-out, `kill` or a closed terminal ends the program as Quit
// does: through the event loop, so every window closes and whatever is kept
// at closing gets written; the program then ends with status 0. Answers the
// sources to remove once the loop is over.
std::vector<guint> quit_on_signals(Launch& launch) {
  std::vector<guint> sources;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    sources.push_back(g_unix_signal_add(
        number,
        [](gpointer data) -> gboolean {
          auto* launch = static_cast<Launch*>(data);
          if (launch->app) {
            launch->app->end_now();
          } else {
            g_application_quit(launch->application);
          }
          return G_SOURCE_CONTINUE;
        },
        &launch));
  }
  return sources;
}

}  // namespace

Status run(AppDescription description, Handlers handlers) {
  if (auto named = check_names(description.names); !named) return named;
  const std::string id = description.application_id;
  const bool gpu = choose_drawing(description.names);
  // The window class comes from these; the first must be set before GTK starts.
  if (!id.empty()) g_set_prgname(id.c_str());
  // What the desktop names the program by, in its notifications say.
  g_set_application_name(description.shown_name().c_str());
  // GTK never sees the command line: arguments change nothing.
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
  if (!id.empty()) gdk_set_program_class(id.c_str());

  gtk::GObjectPtr<GtkApplication> application(
      gtk_application_new(id.empty() ? nullptr : id.c_str(), G_APPLICATION_HANDLES_OPEN));
  GError* failure = nullptr;
  if (!g_application_register(G_APPLICATION(application.get()), nullptr, &failure)) {
    gtk::GErrorPtr owned(failure);
    return Error{failure ? failure->message : "cannot register the application"};
  }
  if (g_application_get_is_remote(G_APPLICATION(application.get()))) {
    if (description.handed_address) {
      hand_over(G_APPLICATION(application.get()), *description.handed_address);
      return Status::ok();
    }
    // Asks the running process to show itself, then leaves the bus cleanly.
    g_application_run(G_APPLICATION(application.get()), 0, nullptr);
    return Status::ok();
  }
  // Held by the running process on a session bus or not: where no bus tells
  // the processes apart (or each sits on a bus of its own), the second one
  // still never opens a store that the first one is using, and a program
  // that changes an app's files (vellmark remove, update) can tell that it
  // runs and keep it from starting meanwhile. A folder where no lock file
  // can be made (read-only, full) cannot hold a store that another process
  // writes either, so the program goes on without the lock.
  InstanceLock lock(-1);
  if (description.website_data) {
    const auto patience = std::chrono::seconds(10);
    if (lock_data_folder(description.website_data->data, lock, patience) == LockState::HeldElsewhere) {
      vellmark::say_line({description.package_name, " is already running"});
      return Status::ok();
    }
  }

  Launch launch{
      G_APPLICATION(application.get()), std::move(description), std::move(handlers), gpu, nullptr, Status::ok()};
  g_signal_connect(application.get(), "activate", G_CALLBACK(on_activate), &launch);
  g_signal_connect(application.get(), "open", G_CALLBACK(on_open), &launch);
  const auto signal_sources = quit_on_signals(launch);
  g_application_run(G_APPLICATION(application.get()), 0, nullptr);
  for (guint source : signal_sources) g_source_remove(source);
  Status status = launch.status;
  launch.app.reset();
  // What the site wrote last is still on its way to disk.
  keep_lock_until_helpers_end(lock, std::chrono::seconds(10));
  return status;
}

}  // namespace shell
