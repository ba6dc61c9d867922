// Addresses handed to the program by a start of its own (a link opened with
// it, `vellmark open`): shell/src/handed_address.hpp decides where each one
// goes, this carries it out.
#include <memory>
#include <thread>

#include "backend.hpp"
#include "common/error_line.hpp"
#include "handed_address.hpp"
#include "shell/open_address.hpp"
#include "window_address.hpp"

namespace shell::gtk {

namespace {

// Text fields changed from what the page gave them, and a focused editor:
// typing a page that loads over it would lose. Run in a world of its own,
// so that nothing the page defines answers in its place.
constexpr const char* edited_fields_script = R"((() => {
  for (const field of document.querySelectorAll("input, textarea")) {
    if (field.type === "checkbox" || field.type === "radio") {
      if (field.checked !== field.defaultChecked) return true;
    } else if (field.type !== "hidden" && field.value !== field.defaultValue) {
      return true;
    }
  }
  const focused = document.activeElement;
  return !!(focused && focused.isContentEditable);
})())";

// A line on standard error stays one line, whatever the address holds.
std::string printable(const std::string& address) {
  std::string shown;
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      constexpr const char* digits = "0123456789ABCDEF";
      shown += {'%', digits[byte >> 4], digits[byte & 0xf]};
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string host_of(const std::string& address) { return vellmark::address_parts(address).host; }

struct PageAsked {
  GtkApp* app;
  GObjectPtr<GCancellable> cancellable;
  std::string address;
};

}  // namespace

void say_not_opened(const std::string& address, const std::string& reason) {
  vellmark::say_line({"Not opened: ", printable(address), ": ", reason});
}

void hand_to_browser(const std::shared_ptr<const LinkOpener>& opener, const std::string& address) {
  if (!opener) return;
  // The opener waits for its program; the windows do not.
  std::thread([opener, address] {
    if (auto opened = opener->open(address); !opened) {
      vellmark::say_line({"Failed to open URL: ", opened.error()});
    }
  }).detach();
}

const WindowDef* GtkApp::main_def() const {
  for (const auto& def : description_.windows) {
    if (def.label == description_.names.main_window) return &def;
  }
  return description_.windows.empty() ? nullptr : &description_.windows.front();
}

HandedPlace GtkApp::place_handed(const std::string& address) {
  const WindowDef* main = main_def();
  const std::string site_host = main ? host_of(window_address(main->url, names().asset_origin()).address) : "";
  const HandedDecision decision = place_handed_address(site_rule(), site_host, vellmark::address_parts(address));
  switch (decision.place) {
    case HandedPlace::Refused: say_not_opened(address, decision.reason); break;
    case HandedPlace::DefaultBrowser:
      trace("", "handed address " + address + " goes to the browser");
      hand_to_browser(description_.link_opener, address);
      break;
    case HandedPlace::App: trace("", "handed address " + address + " is shown here"); break;
  }
  return decision.place;
}

void GtkApp::show_handed(const std::string& address) {
  if (place_handed(address) != HandedPlace::App) return;
  GtkWebWindow* main = main_window();
  if (!main || main->closing()) {
    show_in_new_window(address);
    return;
  }
  // Only what the page says can tell whether loading over it loses the
  // user's work; it answers before anything is shown.
  auto* asked =
      new PageAsked{this, GObjectPtr<GCancellable>(G_CANCELLABLE(g_object_ref(asking_pages_.get()))), address};
  webkit_web_view_evaluate_javascript(
      main->web_view(), edited_fields_script, -1, "handed-address", nullptr, asking_pages_.get(),
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<PageAsked> asked(static_cast<PageAsked*>(data));
        GError* failure = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &failure);
        GErrorPtr owned(failure);
        GObjectPtr<JSCValue> answer(value);
        // Cancelled as the program ends: nothing of it is left to show in.
        if (g_cancellable_is_cancelled(asked->cancellable.get())) return;
        // A page that cannot answer keeps what it shows.
        const bool edited = !answer || jsc_value_to_boolean(answer.get());
        GtkApp& app = *asked->app;
        GtkWebWindow* main = app.main_window();
        if (edited || !main || main->closing()) {
          app.trace(main ? main->label() : "", "has something to lose; a new window shows " + asked->address);
          app.show_in_new_window(asked->address);
          return;
        }
        static_cast<void>(main->load(asked->address));
        main->present();
      },
      asked);
}

void GtkApp::show_in_new_window(const std::string& address) {
  const WindowDef* main = main_def();
  if (!main) return;
  WindowDef def = *main;
  def.label = def.label + "-handed-" + std::to_string(++handed_windows_);
  def.url = address;
  // The main window's place and state stay the main window's.
  def.position.reset();
  def.keeps_state = false;
  auto created = create_window(def);
  if (!created) {
    say_not_opened(address, created.error());
    return;
  }
  auto* window = static_cast<GtkWebWindow*>(*created);
  set_window_icons(description_.icon_pngs, {window});
  window->present();
}

}  // namespace shell::gtk
