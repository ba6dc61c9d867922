#pragma once
// The preview window, and the window-event handler that takes it along when
// the main window closes.
#include <string>

#include "shell/app.hpp"

namespace vellmark::maker {

// Answers "Preview window: <url>,<name>", or an error when the name or the
// address breaks a form rule or the address does not parse (no window then).
Result<std::string> open_preview_window(shell::App& app, const std::string& name, const std::string& url);

void on_window_event(shell::Window& window, const shell::WindowEvent& event);

}  // namespace vellmark::maker
