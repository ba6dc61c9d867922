/*
 * Settles where a page's request for a new window goes: a window of the program, the default
 * browser, or nowhere. A link with a target passes decide() first and, when let through, reaches
 * on_create(); a script's window.open comes to on_create() alone. Both ask the site rule through
 * place_of() and both draw on the app's user_actions(). granted_link_ carries the consent of the
 * first step to the second, so that one link is not charged twice.
 */
#include "site_window/new_window_requests.hpp"

#include "backend.hpp"

namespace shell::gtk {

namespace {

struct Target {
  std::string address, scheme, host;
};

// An address the full parse rejects can still yield its scheme, with the host left empty; a
// request without an address leaves all three fields empty. The host is checked for null because a
// good parse may have none, as with about:blank.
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

NewWindowRequests::NewWindowRequests(GtkWebWindow& window) : window_(window) {
  g_signal_connect(window.web_view(), "create", G_CALLBACK(&NewWindowRequests::on_create), this);
}

// Must run while the view still exists: the handler holds this object as a bare pointer.
NewWindowRequests::~NewWindowRequests() { g_signal_handlers_disconnect_by_data(window_.web_view(), this); }

NewWindowPlace NewWindowRequests::place_of(WebKitNavigationAction* action, bool scripted) const {
  const Target target = target_of(action);
  NewWindowRequest request{window_.site_host(), target.scheme, target.host,
                           webkit_navigation_action_is_user_gesture(action) != FALSE, scripted};
  return window_.gtk_app().site_rule().place(request);
}

void NewWindowRequests::open_in_browser(const std::string& address) const {
  hand_to_browser(window_.gtk_app().description().link_opener, address);
}

// Returns TRUE on every path, so the engine's default policy does not run on a decision already
// used or ignored here.
gboolean NewWindowRequests::decide(WebKitPolicyDecision* decision) {
  GtkApp& app = window_.gtk_app();
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  // With new windows switched off the rule is not asked, and a request refused here does not use
  // up the user's action below.
  NewWindowPlace place = window_.conduct().new_windows ? place_of(action, false) : NewWindowPlace::Refused;
  // One window per action of the user's; the engine then asks for the
  // window itself (on_create), which this grant covers.
  if (place != NewWindowPlace::Refused && !app.user_actions().take_window(std::chrono::steady_clock::now())) {
    place = NewWindowPlace::Refused;
  }
  // Kept only for a window that opens here: an ignored decision leads to no create request that
  // could use the grant.
  if (place == NewWindowPlace::ProgramWindow) granted_link_ = target_of(action).address;
  app.trace(window_.label(), std::string("new window ") + target_of(action).address +
                                 (place == NewWindowPlace::ProgramWindow    ? " opens here"
                                  : place == NewWindowPlace::DefaultBrowser ? " goes to the browser"
                                                                            : " refused"));
  if (place == NewWindowPlace::ProgramWindow) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (place == NewWindowPlace::DefaultBrowser) open_in_browser(target_of(action).address);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* NewWindowRequests::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<NewWindowRequests*>(data);
  GtkWebWindow& window = self->window_;
  GtkApp& app = window.gtk_app();
  if (!window.conduct().new_windows) return nullptr;
  // Link clicks and form submissions have navigation types of their own, so OTHER is taken to mean
  // a window opened by script.
  const bool scripted = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER;
  const Target target = target_of(action);
  NewWindowPlace place = self->place_of(action, scripted);
  // A click's handler may call window.open a thousand times, each call
  // marked as the user's: the first opens, the rest open nothing.
  const bool granted = !scripted && !self->granted_link_.empty() && self->granted_link_ == target.address;
  // Cleared after the comparison whether or not it matched, so a grant serves one request and
  // cannot cover a later one.
  self->granted_link_.clear();
  if (place != NewWindowPlace::Refused && !granted &&
      !app.user_actions().take_window(std::chrono::steady_clock::now())) {
    app.trace(window.label(), "new window " + target.address + " refused: the user's action opened one already");
    return nullptr;
  }
  // Goes on to the null return below: the engine gets no view, as the browser has the address.
  if (place == NewWindowPlace::DefaultBrowser) self->open_in_browser(target.address);
  if (place != NewWindowPlace::ProgramWindow) {
    app.trace(window.label(), "new window " + target.address + " not opened here");
    return nullptr;
  }
  // The opener lends its title and current size: from a window of 900 by 700 the new one is
  // defined as 900 by 700.
  WindowDef def;
  def.title = gtk_window_get_title(GTK_WINDOW(window.widget()));
  def.url = target.address;
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(window.widget()), &width, &height);
  def.inner_size = {static_cast<double>(width), static_cast<double>(height)};
  GtkWebWindow& opened = app.create_popup(window, def);
  // window.open() to another site without a pop-up's features is a page
  // for a tab of its own: that goes to the browser once the features are known.
  opened.expect_features(
      app.site_rule().popup_unless_tab({window.site_host(), target.scheme, target.host, true, scripted}),
      {width, height});
  app.trace(opened.label(), "opened by `" + window.label() + "` for " + target.address);
  return GTK_WIDGET(opened.web_view());
}

}  // namespace shell::gtk
