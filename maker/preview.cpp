#include "preview.hpp"

#include <cstdlib>

#include "app_request/form_rules.hpp"
#include "app_request/web_address.hpp"
#include "common/error_line.hpp"
#include "common/product_names.hpp"

namespace vellmark::maker {

Result<std::string> open_preview_window(shell::App& app, const std::string& name, const std::string& url) {
  // What the page sends is checked again: it becomes a window's title and address.
  if (auto broken = app_request::broken_form_rule(name, url)) return Error{std::string(*broken)};
  auto address = app_request::normalise_web_address(url);
  if (!address) return Error{address.error()};
  const std::string answer = "Preview window: " + url + "," + name;

  // One preview at a time: a second Preview shows the new site in it.
  if (shell::Window* open = app.window(names::preview_window)) {
    if (Status titled = open->set_title(name); !titled) return Error{titled.error()};
    if (Status loading = open->load(*address); !loading) return Error{loading.error()};
    open->present();
    return answer;
  }
  shell::WindowDef def;
  def.label = names::preview_window;
  def.url = *address;
  def.title = name;
  def.inner_size = {640.0, 480.0};
  def.position = shell::Point{100.0, 100.0};
  def.resizable = true;
  // Links, pop-ups, a browser's keys and a site that cannot be reached
  // behave as in the app the site would become; nothing else of a site
  // app's conduct (no downloads, no permissions).
  def.conduct.new_windows = true;
  def.conduct.browser_keys = true;
  def.conduct.unreachable_notice = true;
  auto created = app.create_window(def);
  if (!created) return Error{created.error()};
  return answer;
}

void on_window_event(shell::Window& window, const shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::CloseRequested || window.label() != names::main_window) return;
  if (shell::Window* preview = window.app().window(names::preview_window)) {
    // The program ends with its main window anyway: a preview that cannot be
    // asked to close is reported, not a reason to stop here.
    if (auto closed = preview->close(); !closed) {
      vellmark::say_line({"Failed to close preview window: ", closed.error()});
    }
  }
}

}  // namespace vellmark::maker
