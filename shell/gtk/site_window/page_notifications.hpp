#pragma once
// A site window's notifications: those its site may show go to the desktop
// as the program's own (GtkApp::notify_for_site), a few a second, and the
// window asks for the user's attention until the user comes to it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell::gtk {

class GtkWebWindow;

class PageNotifications {
 public:
  // Follows `window`'s view and its window, both made.
  explicit PageNotifications(GtkWebWindow& window);
  ~PageNotifications();
  PageNotifications(const PageNotifications&) = delete;
  PageNotifications& operator=(const PageNotifications&) = delete;

 private:
  // Tells the desktop the window wants attention when it is not the active
  // one; cleared when the user comes to it.
  void ask_for_attention();
  static gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data);
  static void on_active_changed(GtkWindow*, GParamSpec*, gpointer);

  GtkWebWindow& window_;
};

}  // namespace shell::gtk
