// A page's requests for new windows (links with a target, window.open):
// shell/src/site_rule.hpp decides, this file carries it out.
#include <iostream>
#include <thread>

#include "backend.hpp"
#include "download_windows.hpp"
#include "shell/open_address.hpp"

namespace shell::gtk {

namespace {

struct Target {
  std::string address, scheme, host;
};

Target target_of(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  Target target{uri ? uri : "", "", ""};
  if (target.address.empty()) return target;
  if (GUri* parsed = g_uri_parse(target.address.c_str(), G_URI_FLAGS_NONE, nullptr)) {
    target.scheme = g_uri_get_scheme(parsed);
    if (const char* host = g_uri_get_host(parsed)) target.host = host;
    g_uri_unref(parsed);
  } else if (GCharPtr scheme{g_uri_parse_scheme(target.address.c_str())}) {
    target.scheme = scheme.get();
  }
  return target;
}

}  // namespace

NewWindowPlace GtkWebWindow::place_of(WebKitNavigationAction* action, bool scripted) const {
  const Target target = target_of(action);
  NewWindowRequest request{site_host_, target.scheme, target.host,
                           webkit_navigation_action_is_user_gesture(action) != FALSE, scripted};
  return app_.site_rule().place(request);
}

void GtkWebWindow::open_in_browser(const std::string& address) const {
  const auto opener = app_.description().link_opener;
  if (!opener) return;
  // The opener waits for its program; the window does not.
  std::thread([opener, address] {
    if (auto opened = opener->open(address); !opened) {
      std::cerr << "Failed to open URL: " << opened.error() << std::endl;
    }
  }).detach();
}

gboolean GtkWebWindow::decide_new_window(GtkWebWindow* self, WebKitPolicyDecision* decision) {
  // A link or form with a target of its own: asked here first, then, when
  // let through, the engine asks for the window itself (on_create).
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  NewWindowPlace place = self->conduct_.new_windows ? self->place_of(action, false) : NewWindowPlace::Refused;
  // One window per action of the user's; the engine then asks for the
  // window itself (on_create), which this grant covers.
  if (place != NewWindowPlace::Refused && !self->app_.user_actions().take_window(std::chrono::steady_clock::now())) {
    place = NewWindowPlace::Refused;
  }
  if (place == NewWindowPlace::ProgramWindow) self->granted_link_ = target_of(action).address;
  self->app_.trace(self->label_, std::string("new window ") + target_of(action).address +
                                     (place == NewWindowPlace::ProgramWindow    ? " opens here"
                                      : place == NewWindowPlace::DefaultBrowser ? " goes to the browser"
                                                                                : " refused"));
  if (place == NewWindowPlace::ProgramWindow) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (place == NewWindowPlace::DefaultBrowser) self->open_in_browser(target_of(action).address);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* GtkWebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  if (!self->conduct_.new_windows) return nullptr;
  const bool scripted = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER;
  const Target target = target_of(action);
  NewWindowPlace place = self->place_of(action, scripted);
  // A click's handler may call window.open a thousand times, each call
  // marked as the user's: the first opens, the rest open nothing.
  const bool granted = !scripted && !self->granted_link_.empty() && self->granted_link_ == target.address;
  self->granted_link_.clear();
  if (place != NewWindowPlace::Refused && !granted &&
      !self->app_.user_actions().take_window(std::chrono::steady_clock::now())) {
    self->app_.trace(self->label_, "new window " + target.address + " refused: the user's action opened one already");
    return nullptr;
  }
  if (place == NewWindowPlace::DefaultBrowser) self->open_in_browser(target.address);
  if (place != NewWindowPlace::ProgramWindow) {
    self->app_.trace(self->label_, "new window " + target.address + " not opened here");
    return nullptr;
  }
  WindowDef def;
  def.title = gtk_window_get_title(GTK_WINDOW(self->window_));
  def.url = target.address;
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(self->window_), &width, &height);
  def.inner_size = {static_cast<double>(width), static_cast<double>(height)};
  GtkWebWindow& opened = self->app_.create_popup(*self, def);
  // window.open() to another site without a pop-up's features is a page
  // for a tab of its own: that goes to the browser once the features are known.
  opened.opener_size_ = {width, height};
  opened.popup_unless_tab_ =
      self->app_.site_rule().popup_unless_tab({self->site_host_, target.scheme, target.host, true, scripted});
  self->app_.trace(opened.label_, "opened by `" + self->label_ + "` for " + target.address);
  return GTK_WIDGET(opened.web_view_);
}

void GtkWebWindow::on_ready_to_show(WebKitWebView*, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(self->web_view_);
  GdkRectangle asked{};
  webkit_window_properties_get_geometry(properties, &asked);
  self->app_.trace(self->label_,
                   "ready: toolbar " + std::to_string(webkit_window_properties_get_toolbar_visible(properties)) +
                       ", location bar " +
                       std::to_string(webkit_window_properties_get_locationbar_visible(properties)) + ", size " +
                       std::to_string(asked.width) + "x" + std::to_string(asked.height) + " (its opener's " +
                       std::to_string(self->opener_size_.first) + "x" + std::to_string(self->opener_size_.second) +
                       ")" + (self->popup_unless_tab_ ? ", a pop-up or else a tab" : ""));
  if (self->popup_unless_tab_ &&
      !has_popup_features({asked.width, asked.height}, {self->opener_size_.first, self->opener_size_.second})) {
    self->open_in_browser(self->recovery_.address());
    static_cast<void>(self->close());  // closing a window of ours cannot fail
    return;
  }
  if (asked.width > 0 && asked.height > 0) {
    gtk_window_set_default_size(GTK_WINDOW(self->window_), asked.width, asked.height);
  }
  self->ready_ = true;
  self->ready_at_ = std::chrono::steady_clock::now();
  self->consider_showing();
}

void GtkWebWindow::consider_showing() {
  if (opener_label_.empty() || closing_) return;
  PopupProgress progress;
  progress.ready = ready_;
  progress.page_shown = page_shown_;
  progress.load_failed = load_failed_;
  progress.became_download = became_download_;
  progress.loading = provisional_ || navigation_asked_ || download_coming_;
  if (ready_) {
    progress.held = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ready_at_);
  }
  const PopupShowing showing = popup_showing(progress);
  if (showing != PopupShowing::Wait && show_timer_) {
    g_source_remove(show_timer_);
    show_timer_ = 0;
  }
  switch (showing) {
    case PopupShowing::Close:
      app_.trace(label_, "closes: its first page became a download");
      static_cast<void>(close());  // closing a window of ours cannot fail
      return;
    case PopupShowing::Show:
      if (on_screen_) return;
      on_screen_ = true;
      app_.trace(label_, "shown");
      gtk_widget_show_all(window_);
      gtk_widget_grab_focus(GTK_WIDGET(web_view_));
      return;
    case PopupShowing::Wait:
      // Looked at again shortly: the waits are counted from readiness.
      if (ready_ && !show_timer_) {
        show_timer_ = g_timeout_add(
            50,
            [](gpointer data) -> gboolean {
              auto* self = static_cast<GtkWebWindow*>(data);
              self->show_timer_ = 0;
              self->consider_showing();
              return G_SOURCE_REMOVE;
            },
            this);
      }
      return;
  }
}

void GtkWebWindow::on_view_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // The page agreed to a close the user asked for.
  if (self->close_asked_) {
    self->finish_close();
    return;
  }
  // window.close() closes a window that a page opened; the program's own
  // windows stay, as a tab the user opened would.
  if (!self->opener_label_.empty()) static_cast<void>(self->close());
}

}  // namespace shell::gtk
