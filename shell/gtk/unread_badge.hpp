#pragma once
// The site's unread count for docks and task bars: the launcher-entry
// signal they listen for, and its Query method for a dock that starts
// later. The count comes from the title of the pages it watches, or from the
// site's own calls of the Badging API, which it gives those pages.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "common/glib_owner.hpp"
#include "unread_schedule.hpp"

namespace shell::gtk {

using vellmark::GCharPtr;
using vellmark::GErrorPtr;
using vellmark::GObjectPtr;

class GtkApp;

class UnreadBadge {
 public:
  explicit UnreadBadge(GtkApp& app);
  ~UnreadBadge();
  UnreadBadge(const UnreadBadge&) = delete;
  UnreadBadge& operator=(const UnreadBadge&) = delete;

  // Follows the view's loads and title, and gives its pages the Badging API
  // through `manager`, the view's content manager.
  void watch(WebKitWebView* view, WebKitUserContentManager* manager);
  const DockBadge& told() const { return schedule_.told(); }

 private:
  static void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);
  static gboolean on_badge_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer data);
  static void on_query(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                       GDBusMethodInvocation* invocation, gpointer data);
  static void forget(gpointer data, GObject* gone);

  // Tells docks what is due now and sets the timer for what falls due later.
  void tell_due();
  GVariant* properties() const;

  GtkApp& app_;
  UnreadSchedule schedule_;
  GObjectPtr<GDBusConnection> bus_;
  vellmark::GLibOwner<GDBusNodeInfo, g_dbus_node_info_unref> interface_info_;
  guint registration_ = 0;
  guint timer_ = 0;
  std::string entry_;  // the app's launcher entry, as docks name it
  std::string path_;
  std::string channel_;
  std::vector<GObject*> watched_;  // views and content managers, weakly
};

}  // namespace shell::gtk
