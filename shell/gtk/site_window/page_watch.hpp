#pragma once
// When the process that draws a window's page ends without the program
// asking (a crash, the memory limit, the system killing it): the window loads
// its page again, or after repeated ends shows a notice of its own with a
// Reload link (shell/src/page_recovery.hpp decides which).
#include <webkit2/webkit2.h>

#include <string>

#include "page_recovery.hpp"

namespace shell::gtk {

class GtkWebWindow;

class PageWatch {
 public:
  // Follows `window`'s view, whose page is first `address`.
  PageWatch(GtkWebWindow& window, const std::string& address);
  ~PageWatch();
  PageWatch(const PageWatch&) = delete;
  PageWatch& operator=(const PageWatch&) = delete;

  // Each step of the view's loads, as the window hears it.
  void follow_load(WebKitLoadEvent event);
  // A load has started and not yet committed.
  bool loading() const { return provisional_; }
  // Where the user is: the page to bring back.
  const std::string& address() const { return recovery_.address(); }
  // The program chose a page: earlier failures were another page's.
  void opened_afresh() { recovery_.opened_afresh(); }
  // True when the navigation was a notice's Reload link, then taken care of.
  bool take_reload_action(WebKitPolicyDecision* decision);

 private:
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data);
  static void on_uri_changed(WebKitWebView*, GParamSpec*, gpointer data);
  void open_again();
  void show_stopped_page();

  GtkWebWindow& window_;
  PageRecovery recovery_;
  bool provisional_ = false;
};

}  // namespace shell::gtk
