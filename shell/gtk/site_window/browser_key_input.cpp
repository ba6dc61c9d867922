/*
 * Carries out a browser's commands on the window's web view: find, zoom, print, reload and
 * history. Key events given to take(), messages from a script injected into the page and the
 * mouse's side buttons all end in run(). Alt+Left and Alt+Right arrive only through the script, so
 * take() turns Back and Forward down. Zoom commands go on through set_zoom(), which also tells the
 * window's kept state. The signal handlers hold a bare pointer to this object, so the destructor
 * disconnects them.
 */
#include "site_window/browser_key_input.hpp"

#include <cmath>

#include "backend.hpp"
#include "download_name.hpp"
#include "site_window/find_bar.hpp"
#include "site_window/kept_state.hpp"

namespace shell::gtk {

namespace {

// The engine takes Alt+Left and Alt+Right for itself whatever the page did
// with them, so they never come back to the window. A script in a world of
// its own, in every frame, which the page can neither see nor reach, tells
// the window once the page has had the key and left it alone; the window
// then goes back or forward as the engine's own history does, whichever
// frame had the focus.
constexpr const char* history_keys_world = "browser-keys";
// The script below spells this name out in `messageHandlers.history`, and the signal's detail is
// built from it: all three have to agree.
constexpr const char* history_keys_handler = "history";
// The timeout puts the check after the page's own listeners, when `defaultPrevented` is final;
// this listener is added at document start and could otherwise run before them. `isTrusted` drops
// key events a page's script made up, and another modifier beside Alt drops the key.
constexpr const char* history_keys_script = R"(addEventListener("keydown", (event) => {
  if (!event.isTrusted || !event.altKey || event.ctrlKey || event.shiftKey || event.metaKey) return;
  const step = event.key === "ArrowLeft" ? "back" : event.key === "ArrowRight" ? "forward" : "";
  if (step) setTimeout(() => {
    if (!event.defaultPrevented) window.webkit.messageHandlers.history.postMessage(step);
  }, 0);
});)";

}  // namespace

// Without `page_keys` no script is added and `manager_` stays null, which the destructor checks.
BrowserKeyInput::BrowserKeyInput(GtkWebWindow& window, bool page_keys) : window_(window) {
  if (page_keys) add_history_keys();
}

BrowserKeyInput::~BrowserKeyInput() {
  if (manager_) g_signal_handlers_disconnect_by_data(manager_, this);
  g_signal_handlers_disconnect_by_data(window_.web_view(), this);
}

// GTK runs handlers in the order they were connected and stops at the first that returns TRUE, so
// the moment of this call decides who sees a press first.
void BrowserKeyInput::follow_mouse_buttons() {
  g_signal_connect(window_.web_view(), "button-press-event", G_CALLBACK(&BrowserKeyInput::on_button_press), this);
}

// Script and message handler are registered in the same world; in different ones the script would
// not find the handler. The signal is connected before the handler is registered, so no early
// message is missed.
void BrowserKeyInput::add_history_keys() {
  manager_ = webkit_web_view_get_user_content_manager(window_.web_view());
  WebKitUserContentManager* manager = manager_;
  // The two null lists leave the script unrestricted by address. The manager keeps its own
  // reference, so ours is dropped after adding it.
  WebKitUserScript* script = webkit_user_script_new_for_world(
      history_keys_script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      history_keys_world, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  const std::string signal = std::string("script-message-with-reply-received::") + history_keys_handler;
  g_signal_connect(manager, signal.c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer data) -> gboolean {
                     auto* self = static_cast<BrowserKeyInput*>(data);
                     // A message that is not a string gives an empty text, which runs nothing but
                     // is still answered.
                     GCharPtr step(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
                     const std::string_view text = step ? step.get() : "";
                     if (text == "back" || text == "forward") {
                       self->window_.gtk_app().trace(self->window_.label(), std::string("history key: ") + step.get());
                       self->run(text == "back" ? BrowserKey::Back : BrowserKey::Forward);
                     }
                     // The script's postMessage() returns a promise; the null reply settles it.
                     // TRUE tells the engine that the message was handled.
                     GObjectPtr<JSCValue> nothing(jsc_value_new_null(jsc_value_get_context(message)));
                     webkit_script_message_reply_return_value(reply, nothing.get());
                     return TRUE;
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, history_keys_handler,
                                                                         history_keys_world);
}

// Returns false for a key that is not run here, so the caller can pass it on. The mask drops Caps
// Lock and Num Lock, and the key is lowered because Shift changes it: Ctrl+Shift+R arrives as "R"
// and is looked up as "r" with both modifiers set.
bool BrowserKeyInput::take(const GdkEventKey* event) {
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const char* name = gdk_keyval_name(gdk_keyval_to_lower(event->keyval));
  const auto key = browser_key({name ? name : "", (modifiers & GDK_CONTROL_MASK) != 0,
                                (modifiers & GDK_SHIFT_MASK) != 0, (modifiers & GDK_MOD1_MASK) != 0});
  // Back and forward come through the page's own world (add_history_keys).
  if (!key || *key == BrowserKey::Back || *key == BrowserKey::Forward) return false;
  run(*key);
  return true;
}

// Zoom steps start from the view's present level, not from a level stored here. Find does nothing
// in a window without a find bar.
void BrowserKeyInput::run(BrowserKey key) {
  WebKitWebView* view = window_.web_view();
  GtkApp& app = window_.gtk_app();
  switch (key) {
    case BrowserKey::Find:
      if (FindBar* bar = window_.find_bar()) bar->show();
      break;
    case BrowserKey::ZoomIn: set_zoom(zoom_step(webkit_web_view_get_zoom_level(view), true)); break;
    case BrowserKey::ZoomOut: set_zoom(zoom_step(webkit_web_view_get_zoom_level(view), false)); break;
    case BrowserKey::ZoomReset: set_zoom(1.0); break;
    case BrowserKey::Print: print(); break;
    case BrowserKey::Reload:
      app.trace(window_.label(), "reload");
      webkit_web_view_reload(view);
      break;
    case BrowserKey::ReloadBypassingCache:
      app.trace(window_.label(), "reload without the cache");
      webkit_web_view_reload_bypass_cache(view);
      break;
    case BrowserKey::Back: webkit_web_view_go_back(view); break;
    case BrowserKey::Forward: webkit_web_view_go_forward(view); break;
  }
}

void BrowserKeyInput::print() {
  WebKitWebView* view = window_.web_view();
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view));
  // Printed to a file, the page is proposed under its own title in the
  // user's documents, not as output.pdf wherever the program was started.
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  // The documents folder can be unset, or named but no longer there; either way the home folder is
  // used.
  const bool has_documents = documents && g_file_test(documents, G_FILE_TEST_IS_DIR);
  const std::filesystem::path folder = has_documents ? documents : g_get_home_dir();
  const char* title = webkit_web_view_get_title(view);
  const std::filesystem::path file = folder / printed_file_name(title ? title : "");
  // Null when the path cannot be written as a URI; the dialog then opens without a proposed file.
  GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  if (uri) gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  webkit_print_operation_set_print_settings(operation.get(), settings.get());
  window_.gtk_app().trace(window_.label(), "print, to a file as " + file.string());
  // Returns when the user closes the dialog.
  webkit_print_operation_run_dialog(operation.get(), GTK_WINDOW(window_.widget()));
}

// A double click also sends a GDK_2BUTTON_PRESS after its two plain presses; taking only plain
// presses makes it two steps, not three. TRUE keeps a side button from the view's own handling.
gboolean BrowserKeyInput::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<BrowserKeyInput*>(data);
  // The side buttons of most mice: 8 back, 9 forward.
  if (event->type != GDK_BUTTON_PRESS || (event->button != 8 && event->button != 9)) return FALSE;
  self->run(event->button == 8 ? BrowserKey::Back : BrowserKey::Forward);
  return TRUE;
}

// The level is a factor, 1.0 being 100 %. It is rounded for the trace because 1.15 * 100 comes out
// just under 115 and would be cut to 114. The kept state gets the level after usable_zoom(), the
// same one the view was given.
void BrowserKeyInput::set_zoom(double level) {
  level = usable_zoom(level);
  webkit_web_view_set_zoom_level(window_.web_view(), level);
  window_.gtk_app().trace(window_.label(), "zoom " + std::to_string(std::lround(level * 100)) + " %");
  if (KeptWindowState* kept = window_.kept_state()) kept->zoom_changed(level);
}

}  // namespace shell::gtk
