#pragma once
// A page's requests for new windows (links with a target, window.open):
// shell/src/site_rule.hpp decides, this carries it out.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "site_rule.hpp"

namespace shell::gtk {

class GtkWebWindow;

class NewWindowRequests {
 public:
  // Answers the engine's requests for windows from `window`'s view.
  explicit NewWindowRequests(GtkWebWindow& window);
  ~NewWindowRequests();
  NewWindowRequests(const NewWindowRequests&) = delete;
  NewWindowRequests& operator=(const NewWindowRequests&) = delete;

  // A link or form with a target of its own (the view's new-window policy
  // decision): asked here first, then, when let through, the engine asks for
  // the window itself.
  gboolean decide(WebKitPolicyDecision* decision);
  // Hands the address to the default browser; the window does not wait.
  void open_in_browser(const std::string& address) const;

 private:
  NewWindowPlace place_of(WebKitNavigationAction* action, bool scripted) const;
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data);

  GtkWebWindow& window_;
  // A link's new window let through, for which the engine asks next.
  std::string granted_link_;
};

}  // namespace shell::gtk
