#pragma once
#include "common/app_config.hpp"
#include "shell/app.hpp"

namespace vellmark::runtime {

// Leads the window `main` to the configured site under the configured title.
// Stops the program (status 101) when a request fails.
shell::StartupHook site_startup_hook(AppConfig config);

}  // namespace vellmark::runtime
