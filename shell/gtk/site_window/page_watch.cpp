#include "site_window/page_watch.hpp"

#include "backend.hpp"
#include "common/error_line.hpp"
#include "stopped_page.hpp"
#include "unreachable_site.hpp"

namespace shell::gtk {

PageWatch::PageWatch(GtkWebWindow& window, const std::string& address) : window_(window), recovery_(address) {
  WebKitWebView* view = window.web_view();
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&PageWatch::on_web_process_terminated), this);
  g_signal_connect(view, "notify::uri", G_CALLBACK(&PageWatch::on_uri_changed), this);
}

PageWatch::~PageWatch() { g_signal_handlers_disconnect_by_data(window_.web_view(), this); }

void PageWatch::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<PageWatch*>(data);
  // Ended by the program itself, or with the window going: nothing to bring back.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || self->window_.closing()) return;
  const PageEnd end = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? PageEnd::MemoryLimit : PageEnd::Crashed;
  const auto step = self->recovery_.ended(PageRecovery::Clock::now());
  vellmark::say_line({page_end_notice(self->window_.label(), end, step)});
  // A load the process had under way died with it.
  self->provisional_ = false;
  if (step == PageRecovery::Step::Reload) {
    self->open_again();
  } else {
    self->show_stopped_page();
  }
}

void PageWatch::follow_load(WebKitLoadEvent event) {
  provisional_ = event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED;
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(window_.web_view());
    recovery_.shown(uri ? uri : "");
  }
}

void PageWatch::on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* self = static_cast<PageWatch*>(data);
  // Outside a load the address changes only within the page on show (the
  // history API, a fragment): that is where the user is. During a load it
  // names a page that may never come.
  if (self->provisional_) return;
  const char* uri = webkit_web_view_get_uri(view);
  self->recovery_.shown(uri ? uri : "");
}

void PageWatch::open_again() { webkit_web_view_load_uri(window_.web_view(), recovery_.address().c_str()); }

void PageWatch::show_stopped_page() {
  // Shown in place of the failed address, which stays the view's address;
  // with no base address the notice's document is about:blank, so it never
  // counts as a page of the asset store or of the site.
  const std::string html =
      stopped_page_html(recovery_.address(), window_.gtk_app().description().names.reload_address());
  webkit_web_view_load_alternate_html(window_.web_view(), html.c_str(), recovery_.address().c_str(), nullptr);
}

bool PageWatch::take_reload_action(WebKitPolicyDecision* decision) {
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || uri != window_.gtk_app().description().names.reload_address()) return false;
  webkit_policy_decision_ignore(decision);
  // Only a person following the link on a notice (Reload, Try Again)
  // reloads: while a notice is on show no site's code runs in this view,
  // and at any other time a page that leads here goes nowhere.
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      !webkit_navigation_action_is_user_gesture(action)) {
    window_.gtk_app().trace(window_.label(), "reload action refused: no person followed the link");
    return true;
  }
  if (recovery_.stopped()) {
    recovery_.opened_afresh();
    open_again();
  } else if (UnreachableSite* unreachable = window_.unreachable(); unreachable && unreachable->offers_try_again()) {
    unreachable->try_again();
  } else {
    window_.gtk_app().trace(window_.label(), "reload action: nothing to reload");
  }
  return true;
}

}  // namespace shell::gtk
