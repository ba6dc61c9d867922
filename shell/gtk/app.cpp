#include <cstdlib>

#include "backend.hpp"
#include "common/error_line.hpp"
#include "download_windows.hpp"
#include "page_api_script.hpp"
#include "session_cookies.hpp"
#include "shell/process_paths.hpp"
#include "spelling_languages.hpp"
#include "status_icon.hpp"

namespace shell::gtk {

GtkApp::GtkApp(GtkApplication* application, AppDescription description, Handlers handlers, bool gpu)
    : application_(application),
      gpu_(gpu),
      description_(std::move(description)),
      handlers_(std::move(handlers)),
      context_(web_context_for(description_.website_data, description_.page_choices, site_data_takes_writes_)),
      bridge_token_(new_page_token()) {
  const char* automation = std::getenv(description_.names.variable("AUTOMATION").c_str());
  automation_ = automation && std::string(automation) == "1";
  const char* debug = std::getenv(description_.names.variable("DEBUG").c_str());
  debug_ = debug && std::string(debug) == "1";
  menus_ = standard_menus(description_.package_name, application_name(description_.package_name),
                          !description_.settings.empty() && handlers_.on_setting_changed);
  for (const auto& file : description_.local_files) local_files_.allow(file);
}

GtkApp::~GtkApp() {
  ending_ = true;
  g_cancellable_cancel(asking_pages_.get());
  // Windows unregister themselves on destroy; none may outlive the app.
  while (!windows_.empty()) gtk_widget_destroy(windows_.back()->widget());
}

Status GtkApp::build() {
  register_schemes();
  // Downloads are kept only for windows whose conduct says so.
  g_signal_connect(context_.get(), "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer data) {
                     auto* self = static_cast<GtkApp*>(data);
                     GtkWebWindow* window = self->window_of(webkit_download_get_web_view(download));
                     if (window && window->conduct().downloads) {
                       window->take_download(download);
                       return;
                     }
                     // Saved nowhere, as the window does not keep downloads.
                     webkit_download_cancel(download);
                     const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
                     self->trace(window ? window->label() : "", std::string("download not saved ") + (uri ? uri : ""));
                   }),
                   this);
  if (has_conduct(&SiteConduct::spell_checking)) check_spelling();
  if (has_conduct(&SiteConduct::permissions)) {
    install_notification_action();
    g_signal_connect(context_.get(), "initialize-notification-permissions",
                     G_CALLBACK(+[](WebKitWebContext*, gpointer data) {
                       static_cast<GtkApp*>(data)->initialize_notification_permissions();
                     }),
                     this);
  }
  if (automation_) enable_automation();
  appearance_ = std::make_unique<DesktopAppearance>(description_.page_choices.appearance);
  // Before the first window: its first load waits for what this puts back.
  if (description_.website_data) {
    session_cookies_ = std::make_unique<SessionCookies>(*this, webkit_web_context_get_cookie_manager(context_.get()));
  }
  if (has_conduct(&SiteConduct::unread_count)) unread_badge_ = std::make_unique<UnreadBadge>(*this);
  if (description_.session.runs_in_background) keep_running_in_background();
  std::vector<WindowDef> defs = description_.windows;
  // The address this start was handed: a window that has only just opened
  // has nothing to lose, so a page of the site is where the main one opens.
  const WindowDef* main = main_def();
  if (main && description_.handed_address && place_handed(*description_.handed_address) == HandedPlace::App) {
    defs[static_cast<std::size_t>(main - description_.windows.data())].url = *description_.handed_address;
  }
  for (const auto& def : defs) {
    auto created = create_window(def);
    if (!created) return Error{created.error()};
  }
  // Decoded once the windows' first loads are on their way.
  set_window_icons(description_.icon_pngs, windows());
  if (handlers_.on_startup) handlers_.on_startup(*this);
  running_ = true;
  return Status::ok();
}

Window* GtkApp::window(const std::string& label) {
  for (auto& window : windows_) {
    if (window->label() == label) return window.get();
  }
  return nullptr;
}

std::vector<GtkWebWindow*> GtkApp::windows() const {
  std::vector<GtkWebWindow*> list;
  for (auto& window : windows_) list.push_back(window.get());
  return list;
}

Result<Window*> GtkApp::create_window(const WindowDef& def) {
  if (window(def.label)) return Error{"a window labelled `" + def.label + "` already exists"};
  windows_.push_back(std::make_unique<GtkWebWindow>(*this, def));
  return windows_.back().get();
}

std::optional<std::filesystem::path> GtkApp::resource_path(const std::filesystem::path& relative) const {
  auto folder = resource_folder();
  if (!folder) return std::nullopt;
  return *folder / relative;
}

GtkWebWindow* GtkApp::window_of(WebKitWebView* view) const {
  for (auto& window : windows_) {
    if (window->web_view() == view) return window.get();
  }
  return nullptr;
}

bool GtkApp::has_conduct(bool SiteConduct::*part) const {
  for (const auto& def : description_.windows) {
    if (def.conduct.*part) return true;
  }
  return false;
}

GtkWebWindow& GtkApp::create_popup(GtkWebWindow& opener, const WindowDef& def) {
  WindowDef labelled = def;
  labelled.label = opener.label() + "-" + std::to_string(++popups_opened_);
  windows_.push_back(std::make_unique<GtkWebWindow>(*this, labelled, opener));
  return *windows_.back();
}

void GtkApp::check_spelling() {
  // The languages of the user's locale ("de_CH", then "de"); the engine
  // keeps those that have a dictionary.
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  const std::vector<std::string> languages = spelling_languages(names);
  if (languages.empty()) return;
  std::vector<const gchar*> list;
  for (const auto& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_enabled(context_.get(), TRUE);
  webkit_web_context_set_spell_checking_languages(context_.get(), list.data());
}

const SiteRule& GtkApp::site_rule() {
  // Made at the first request: reading the suffix list costs a start nothing.
  if (!site_rule_) site_rule_ = std::make_unique<SiteRule>();
  return *site_rule_;
}

std::filesystem::path GtkApp::downloads_folder() const {
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

void GtkApp::trace(const std::string& label, const std::string& text) const {
  if (debug_) vellmark::say_line({"window `", label, "`: ", text});
}

void GtkApp::allow_local_file(const std::filesystem::path& path) { local_files_.allow(path); }

void GtkApp::window_destroyed(GtkWebWindow* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->get() == window) {
      // The GtkWebWindow may be running one of its own handlers: free it later.
      auto owned = std::move(*it);
      windows_.erase(it);
      const std::string label = owned->label();
      g_idle_add_full(
          G_PRIORITY_HIGH_IDLE,
          [](gpointer data) -> gboolean {
            delete static_cast<GtkWebWindow*>(data);
            return G_SOURCE_REMOVE;
          },
          owned.release(), nullptr);
      // The windows its pages opened go with it, each asked first as a
      // close the user asked for: one may hold unsaved work of its own.
      for (auto* other : windows()) {
        if (other->opener_label() == label) other->request_close();
      }
      break;
    }
  }
  if (windows_.empty() && running_) g_application_quit(G_APPLICATION(application_));
  if (quitting_) ask_next_to_close();
}

void GtkApp::present() {
  // Every window, hidden or minimised ones too, with the main one on top:
  // a start must never leave part of the program out of reach.
  GtkWebWindow* main = main_window();
  for (auto* window : windows()) {
    if (window != main && gtk_widget_get_visible(window->widget())) window->present();
  }
  if (main) main->present();
}

GtkWebWindow* GtkApp::main_window() {
  auto* main = static_cast<GtkWebWindow*>(window(names().main_window));
  if (!main && !windows_.empty()) main = windows_.front().get();
  return main;
}

void GtkApp::quit() {
  // Running downloads are asked about before any window closes.
  ask_about_downloads([this](bool go_on) {
    if (!go_on) {
      trace("", "quit given up");
      return;
    }
    quitting_ = true;
    ask_next_to_close();
  });
}

void GtkApp::ask_next_to_close() {
  // The latest first: the windows a page opened are asked before their
  // opener, whose close would take them along.
  const auto list = windows();
  for (std::size_t i = list.size(); i-- > 0;) {
    if (!list[i]->closing()) {
      list[i]->request_close();
      return;
    }
  }
}

void GtkApp::close_refused() {
  if (quitting_) trace("", "quit given up");
  quitting_ = false;
}

void GtkApp::end_now() {
  ending_ = true;
  for (auto* window : windows()) gtk_widget_destroy(window->widget());
}

GtkWebWindow* GtkApp::download_heir(const GtkWebWindow& going) {
  if (ending_) return nullptr;
  std::vector<WindowPlace> places;
  for (const auto& window : windows_) places.push_back({window->label(), window->opener_label(), window->closing()});
  const std::string heir = shell::download_heir(places, going.label(), names().main_window);
  return heir.empty() ? nullptr : static_cast<GtkWebWindow*>(window(heir));
}

void GtkApp::enable_automation() {
  webkit_web_context_set_automation_allowed(context_.get(), TRUE);
  g_signal_connect(context_.get(), "automation-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                     auto* self = static_cast<GtkApp*>(data);
                     WebKitApplicationInfo* info = webkit_application_info_new();
                     webkit_application_info_set_name(info, self->description_.package_name.c_str());
                     webkit_automation_session_set_application_info(session, info);
                     webkit_application_info_unref(info);
                     // A session drives the main window rather than opening its own.
                     g_signal_connect(session, "create-web-view",
                                      G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                                        auto* main = static_cast<GtkApp*>(data)->main_window();
                                        return main ? main->web_view() : nullptr;
                                      }),
                                      data);
                   }),
                   this);
}

}  // namespace shell::gtk
