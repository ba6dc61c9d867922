/*
 * Passes a page's notifications to the desktop at a limited rate and marks the window urgent while
 * it is not the active one. Each notification is offered to its site's rate first; one let through
 * goes to the app and then to ask_for_attention(), and on_active_changed() takes the mark away.
 */
#include "site_window/page_notifications.hpp"

#include "backend.hpp"
#include "common/error_line.hpp"

namespace shell::gtk {

PageNotifications::PageNotifications(GtkWebWindow& window) : window_(window) {
  g_signal_connect(window.web_view(), "show-notification", G_CALLBACK(&PageNotifications::on_show_notification), this);
  g_signal_connect(window.widget(), "notify::is-active", G_CALLBACK(&PageNotifications::on_active_changed), this);
}

// The window's widget is gone by now; its view is not.
PageNotifications::~PageNotifications() { g_signal_handlers_disconnect_by_data(window_.web_view(), this); }

// FALSE leaves the notification to the engine's default handling. TRUE is returned for dropped
// ones too, or the engine would show them itself.
gboolean PageNotifications::on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
  auto* self = static_cast<PageNotifications*>(data);
  GtkWebWindow& window = self->window_;
  if (!window.conduct().permissions) return FALSE;
  // A few a second from each site; the rest go nowhere.
  std::string site;
  // The rate is keyed by origin, so two pages with the same scheme, host and port share one.
  if (const char* uri = webkit_web_view_get_uri(view)) {
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
    GCharPtr text(webkit_security_origin_to_string(origin));
    site = text ? text.get() : "";
    webkit_security_origin_unref(origin);
  }
  switch (window.gtk_app().notification_rate(site).offer(std::chrono::steady_clock::now())) {
    case NotificationFate::shown: break;
    // This drop is said on the error line, plain drops only in the trace, so a flood does not fill
    // the output.
    case NotificationFate::dropped_first:
      vellmark::say_line({"Notifications from ", site, " come too fast: some are not shown"});
      return TRUE;
    case NotificationFate::dropped:
      window.gtk_app().trace(window.label(), "notification not shown: too fast");
      return TRUE;
  }
  window.gtk_app().notify_for_site(window.label(), notification);
  self->ask_for_attention();
  return TRUE;
}

// An active window is left alone: the hint is cleared only on a change to active, so it would
// linger there.
void PageNotifications::ask_for_attention() {
  GtkWindow* window = GTK_WINDOW(window_.widget());
  if (!gtk_window_is_active(window)) gtk_window_set_urgency_hint(window, TRUE);
}

// Runs when the window gains or loses activity; only gaining it clears the hint.
void PageNotifications::on_active_changed(GtkWindow* window, GParamSpec*, gpointer) {
  if (gtk_window_is_active(window)) gtk_window_set_urgency_hint(window, FALSE);
}

}  // namespace shell::gtk
