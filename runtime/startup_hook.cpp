/*
 * Makes a hook that owns the configuration and, when run, sends the window to the site before it
 * sets the title.
 */
#include "startup_hook.hpp"

#include <cstdlib>
#include <iostream>

#include "navigation_script.hpp"

namespace vellmark::runtime {

namespace {

[[noreturn]] void stop(const char* message, const std::string& description) {
  std::cerr << message << ": " << description << std::endl;
  // Static objects are destroyed, but the callers' locals are not.
  std::exit(101);
}

}  // namespace

shell::StartupHook site_startup_hook(AppConfig config) {
  return [config = std::move(config)](shell::App& app) mutable {
    shell::Window* window = app.window("main");
    if (!window) std::exit(101);
    if (auto sent = window->eval(navigation_script(config.url)); !sent) stop("Error opening URL", sent.error());
    if (auto titled = window->set_title(config.title); !titled) stop("Failed to set window title", titled.error());
    // The configuration is used up by one run, so the lambda is mutable and the hook is good for a
    // single call.
    config = {};
  };
}

}  // namespace vellmark::runtime
