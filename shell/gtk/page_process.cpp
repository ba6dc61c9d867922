// When the process that draws a window's page ends without the program
// asking (a crash, the memory limit, the system killing it): the window loads
// its page again, or after repeated ends shows a notice of its own with a
// Reload link (shell/page_recovery.hpp decides which).
#include <iostream>

#include "backend.hpp"
#include "shell/stopped_page.hpp"
#include "unreachable_site.hpp"

namespace shell::gtk {

void GtkWebWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // Ended by the program itself, or with the window going: nothing to bring back.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || self->closing_) return;
  const PageEnd end = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? PageEnd::MemoryLimit : PageEnd::Crashed;
  const auto step = self->recovery_.ended(PageRecovery::Clock::now());
  std::cerr << page_end_notice(self->label_, end, step) << std::endl;
  // A load the process had under way died with it.
  self->provisional_ = false;
  if (step == PageRecovery::Step::Reload) {
    self->open_again();
  } else {
    self->show_stopped_page();
  }
}

void GtkWebWindow::follow_load(WebKitLoadEvent event) {
  provisional_ = event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED;
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(web_view_);
    recovery_.shown(uri ? uri : "");
  }
}

void GtkWebWindow::on_uri_changed(WebKitWebView*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // Outside a load the address changes only within the page on show (the
  // history API, a fragment): that is where the user is. During a load it
  // names a page that may never come.
  if (self->provisional_) return;
  const char* uri = webkit_web_view_get_uri(self->web_view_);
  self->recovery_.shown(uri ? uri : "");
}

void GtkWebWindow::open_again() { webkit_web_view_load_uri(web_view_, recovery_.address().c_str()); }

void GtkWebWindow::show_stopped_page() {
  // Shown in place of the failed address, which stays the view's address;
  // with no base address the notice's document is about:blank, so it never
  // counts as a page of the asset store or of the site.
  const std::string html = stopped_page_html(recovery_.address(), app_.description().names.reload_address());
  webkit_web_view_load_alternate_html(web_view_, html.c_str(), recovery_.address().c_str(), nullptr);
}

bool GtkWebWindow::take_reload_action(WebKitPolicyDecision* decision) {
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || uri != app_.description().names.reload_address()) return false;
  webkit_policy_decision_ignore(decision);
  // Only a person following the link on a notice (Reload, Try Again)
  // reloads: while a notice is on show no site's code runs in this view,
  // and at any other time a page that leads here goes nowhere.
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      !webkit_navigation_action_is_user_gesture(action)) {
    app_.trace(label_, "reload action refused: no person followed the link");
    return true;
  }
  if (recovery_.stopped()) {
    recovery_.opened_afresh();
    open_again();
  } else if (unreachable_ && unreachable_->offers_try_again()) {
    unreachable_->try_again();
  } else {
    app_.trace(label_, "reload action: nothing to reload");
  }
  return true;
}

}  // namespace shell::gtk
