#pragma once
// A site window's answer to a site it cannot reach: a notice of its own in
// place of the page (shell/src/unreachable_page.hpp), tries again on a
// growing wait and when the network comes back, and loads the address that
// failed once it answers. A link the engine will not follow is said in a
// line above the page (shell/src/load_failure.hpp decides which).
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>

#include "common/glib_owner.hpp"
#include "load_failure.hpp"

namespace shell::gtk {

using vellmark::GCharPtr;
using vellmark::GErrorPtr;
using vellmark::GObjectPtr;

class GtkWebWindow;

class UnreachableSite {
 public:
  // Follows the loads of `window`'s view from now on.
  explicit UnreachableSite(GtkWebWindow& window);
  ~UnreachableSite();
  UnreachableSite(const UnreachableSite&) = delete;
  UnreachableSite& operator=(const UnreachableSite&) = delete;

  // Whether the notice with Try Again is what the window shows.
  bool offers_try_again() const { return on_show_ && failure_.retries; }
  // The person clicked Try Again on the notice.
  void try_again();

 private:
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data);
  static gboolean on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags,
                                gpointer data);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data);
  // Links the person follows, told by a script the page cannot reach.
  void watch_link_clicks();
  static gboolean on_link_followed(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer data);

  // Answers whether the engine's own error page is left out.
  bool failed(const std::string& address, const LoadFailure& failure);
  void show_notice(const std::string& address, const LoadFailure& failure);
  void show_line(const std::string& text);
  void schedule_try();
  void stop_trying();
  void load_again(const char* why);

  GtkWebWindow& window_;
  WebKitWebView* view_;
  WebKitUserContentManager* manager_ = nullptr;  // the view's
  GObjectPtr<GNetworkMonitor> network_;
  std::string address_;  // the address that failed
  LoadFailure failure_;
  bool loading_notice_ = false;  // the next commit is the notice's own
  bool on_show_ = false;
  int tries_ = 0;  // tries since the notice first came up
  guint timer_ = 0;
  std::string started_;  // the address the load under way asked for
  GtkWidget* line_bar_ = nullptr;
  guint line_timer_ = 0;
};

}  // namespace shell::gtk
