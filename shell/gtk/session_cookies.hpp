#pragma once
// A site's session cookies kept across runs, as a browser that continues
// where it left off keeps them: the engine's store drops every cookie
// without an expiry at exit, and with it the sign-in of a site that uses
// one. They are put back before the first load and written to the data
// folder a moment after they change, and at once when the program ends.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "common/glib_owner.hpp"

namespace shell::gtk {

using vellmark::GCharPtr;
using vellmark::GErrorPtr;
using vellmark::GObjectPtr;

class GtkApp;

class SessionCookies {
 public:
  // Puts back what the last run kept (a damaged file is set aside and the
  // site starts signed out) and follows the engine's changes from then on.
  SessionCookies(GtkApp& app, WebKitCookieManager* manager);
  // Writes what changed since the last write, waiting a bounded time for
  // the engine's cookies.
  ~SessionCookies();
  SessionCookies(const SessionCookies&) = delete;
  SessionCookies& operator=(const SessionCookies&) = delete;

  // Loads `address` in `view` once the kept cookies are back in the engine
  // (at once when none were kept), so the site's first request carries the
  // sign-in; never later than a few seconds, whatever the engine does.
  void load_when_restored(WebKitWebView* view, const std::string& label, const std::string& address);

 private:
  struct HeldLoad {
    GObjectPtr<WebKitWebView> view;
    std::string label;
    std::string address;
  };

  void restore();
  void restored();
  void changed();
  void fetch();
  void fetched(GList* cookies);

  static void on_added(GObject* source, GAsyncResult* result, gpointer data);
  static void on_fetched(GObject* source, GAsyncResult* result, gpointer data);

  GtkApp& app_;
  WebKitCookieManager* manager_;  // the web context's, which outlives this
  GObjectPtr<GCancellable> cancellable_;
  // Cookies sent to the engine and not yet confirmed; nothing is written
  // while any is on its way, or the file would lose it.
  unsigned adding_ = 0;
  bool restoring_ = true;  // first loads are held
  guint restore_limit_ = 0;
  std::vector<HeldLoad> held_;
  guint timer_ = 0;
  bool fetching_ = false;
  bool changed_while_fetching_ = false;
  GMainLoop* waiting_ = nullptr;  // while the destructor waits for a fetch
  // What the file holds (or would hold, when there is none): an unchanged
  // set is not written again.
  std::string written_;
};

}  // namespace shell::gtk
