// A browser's keys for what the page leaves alone (shell/src/browser_keys.hpp
// names them), and the mouse's back and forward buttons.
#include <cmath>

#include "backend.hpp"
#include "download_name.hpp"

namespace shell::gtk {

namespace {

// The engine takes Alt+Left and Alt+Right for itself whatever the page did
// with them, so they never come back to the window. A script in a world of
// its own, in every frame, which the page can neither see nor reach, tells
// the window once the page has had the key and left it alone; the window
// then goes back or forward as the engine's own history does, whichever
// frame had the focus.
constexpr const char* history_keys_world = "browser-keys";
constexpr const char* history_keys_handler = "history";
constexpr const char* history_keys_script = R"(addEventListener("keydown", (event) => {
  if (!event.isTrusted || !event.altKey || event.ctrlKey || event.shiftKey || event.metaKey) return;
  const step = event.key === "ArrowLeft" ? "back" : event.key === "ArrowRight" ? "forward" : "";
  if (step) setTimeout(() => {
    if (!event.defaultPrevented) window.webkit.messageHandlers.history.postMessage(step);
  }, 0);
});)";

}  // namespace

void GtkWebWindow::add_history_keys() {
  WebKitUserContentManager* manager = content_manager_.get();
  WebKitUserScript* script = webkit_user_script_new_for_world(
      history_keys_script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      history_keys_world, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  const std::string signal = std::string("script-message-with-reply-received::") + history_keys_handler;
  g_signal_connect(manager, signal.c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer data) -> gboolean {
                     auto* self = static_cast<GtkWebWindow*>(data);
                     GCharPtr step(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
                     const std::string_view text = step ? step.get() : "";
                     if (text == "back" || text == "forward") {
                       self->app_.trace(self->label_, std::string("history key: ") + step.get());
                       self->run_browser_key(text == "back" ? BrowserKey::Back : BrowserKey::Forward);
                     }
                     GObjectPtr<JSCValue> nothing(jsc_value_new_null(jsc_value_get_context(message)));
                     webkit_script_message_reply_return_value(reply, nothing.get());
                     return TRUE;
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, history_keys_handler,
                                                                         history_keys_world);
}

bool GtkWebWindow::take_browser_key(const GdkEventKey* event) {
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const char* name = gdk_keyval_name(gdk_keyval_to_lower(event->keyval));
  const auto key = browser_key({name ? name : "", (modifiers & GDK_CONTROL_MASK) != 0,
                                (modifiers & GDK_SHIFT_MASK) != 0, (modifiers & GDK_MOD1_MASK) != 0});
  // Back and forward come through the page's own world (add_history_keys).
  if (!key || *key == BrowserKey::Back || *key == BrowserKey::Forward) return false;
  run_browser_key(*key);
  return true;
}

void GtkWebWindow::run_browser_key(BrowserKey key) {
  switch (key) {
    case BrowserKey::Find: show_find_bar(); break;
    case BrowserKey::ZoomIn: set_zoom(zoom_step(webkit_web_view_get_zoom_level(web_view_), true)); break;
    case BrowserKey::ZoomOut: set_zoom(zoom_step(webkit_web_view_get_zoom_level(web_view_), false)); break;
    case BrowserKey::ZoomReset: set_zoom(1.0); break;
    case BrowserKey::Print: print(); break;
    case BrowserKey::Reload:
      app_.trace(label_, "reload");
      webkit_web_view_reload(web_view_);
      break;
    case BrowserKey::ReloadBypassingCache:
      app_.trace(label_, "reload without the cache");
      webkit_web_view_reload_bypass_cache(web_view_);
      break;
    case BrowserKey::Back: webkit_web_view_go_back(web_view_); break;
    case BrowserKey::Forward: webkit_web_view_go_forward(web_view_); break;
  }
}

void GtkWebWindow::print() {
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(web_view_));
  // Printed to a file, the page is proposed under its own title in the
  // user's documents, not as output.pdf wherever the program was started.
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  const bool has_documents = documents && g_file_test(documents, G_FILE_TEST_IS_DIR);
  const std::filesystem::path folder = has_documents ? documents : g_get_home_dir();
  const char* title = webkit_web_view_get_title(web_view_);
  const std::filesystem::path file = folder / printed_file_name(title ? title : "");
  GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  if (uri) gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  webkit_print_operation_set_print_settings(operation.get(), settings.get());
  app_.trace(label_, "print, to a file as " + file.string());
  webkit_print_operation_run_dialog(operation.get(), GTK_WINDOW(window_));
}

gboolean GtkWebWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // The side buttons of most mice: 8 back, 9 forward.
  if (event->type != GDK_BUTTON_PRESS || (event->button != 8 && event->button != 9)) return FALSE;
  self->run_browser_key(event->button == 8 ? BrowserKey::Back : BrowserKey::Forward);
  return TRUE;
}

gboolean GtkWebWindow::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                       gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // The engine's spell checker offers its guesses here; the trace says
  // which, for whoever follows the program's checks.
  std::string guesses;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    if (webkit_context_menu_item_get_stock_action(entry) != WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) continue;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkAction* action = webkit_context_menu_item_get_action(entry);
    const char* label = action ? gtk_action_get_label(action) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    guesses += std::string(guesses.empty() ? "" : ", ") + (label ? label : "");
  }
  if (!guesses.empty()) self->app_.trace(self->label_, "spelling guesses: " + guesses);
  return FALSE;  // the menu shows as the engine made it
}

void GtkWebWindow::set_zoom(double level) {
  level = usable_zoom(level);
  webkit_web_view_set_zoom_level(web_view_, level);
  state_.zoom = level;
  app_.trace(label_, "zoom " + std::to_string(std::lround(level * 100)) + " %");
  // Kept at once: a zoom level is set seldom, and a crash should not lose it.
  if (keeps_state_) save_state();
}

}  // namespace shell::gtk
