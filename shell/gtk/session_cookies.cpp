#include "session_cookies.hpp"

#include <libsoup/soup.h>

#include "backend.hpp"
#include "kept_cookies.hpp"

namespace shell::gtk {

namespace {

// Changes come in bursts (a sign-in sets several cookies, a page sets them
// on every load): one write for each burst, and a crash loses at most this.
constexpr guint write_delay_ms = 2000;
// The engine confirms a cookie in a few milliseconds; should it never do,
// the site is shown anyway, signed out.
constexpr guint restore_limit_ms = 3000;
// How long the end of the program waits for the engine's cookies.
constexpr guint final_fetch_limit_ms = 2000;

const std::string& file_name() {
  static const std::string name(session_cookies_file);
  return name;
}

SameSite same_site_of(SoupCookie* cookie) {
  switch (soup_cookie_get_same_site_policy(cookie)) {
    case SOUP_SAME_SITE_POLICY_NONE: return SameSite::None;
    case SOUP_SAME_SITE_POLICY_STRICT: return SameSite::Strict;
    default: return SameSite::Lax;
  }
}

SoupSameSitePolicy policy_of(SameSite same_site) {
  switch (same_site) {
    case SameSite::None: return SOUP_SAME_SITE_POLICY_NONE;
    case SameSite::Strict: return SOUP_SAME_SITE_POLICY_STRICT;
    default: return SOUP_SAME_SITE_POLICY_LAX;
  }
}

std::string text_of(const char* text) { return text ? text : ""; }

bool cancelled(const GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

SessionCookies::SessionCookies(GtkApp& app, WebKitCookieManager* manager)
    : app_(app), manager_(manager), cancellable_(g_cancellable_new()), written_(write_session_cookies({})) {
  restore();
  g_signal_connect(
      manager_, "changed",
      G_CALLBACK(+[](WebKitCookieManager*, gpointer self) { static_cast<SessionCookies*>(self)->changed(); }), this);
}

SessionCookies::~SessionCookies() {
  g_signal_handlers_disconnect_by_data(manager_, this);
  if (restore_limit_) g_source_remove(restore_limit_);
  // One last look while the engine still runs, whether or not a change has
  // been told yet (the engine's word may still be on its way): a quit or
  // SIGTERM loses nothing. An unchanged set is not written.
  if (adding_ == 0 && !restoring_) {
    waiting_ = g_main_loop_new(nullptr, FALSE);
    const guint limit = g_timeout_add(
        final_fetch_limit_ms,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        waiting_);
    if (timer_) g_source_remove(timer_);
    timer_ = 0;
    // A fetch on its way may have started before the last change: one more.
    if (fetching_) {
      changed_while_fetching_ = true;
    } else {
      fetch();
    }
    g_main_loop_run(waiting_);
    if (fetching_) app_.trace(app_.names().main_window, "session cookies: the engine did not answer in time");
    // Gone already when it was the limit that ended the wait.
    if (GSource* source = g_main_context_find_source_by_id(nullptr, limit)) g_source_destroy(source);
    g_main_loop_unref(waiting_);
    waiting_ = nullptr;
  }
  if (timer_) g_source_remove(timer_);
  // Answers still on their way find a cancelled request and leave this alone.
  g_cancellable_cancel(cancellable_.get());
}

void SessionCookies::restore() {
  auto text = app_.read_kept(file_name().c_str());
  if (!text) return restored();  // none kept, or unreadable (said)
  auto cookies = read_session_cookies(*text);
  if (!cookies) {
    app_.set_aside_kept(file_name().c_str(), cookies.error());
    return restored();
  }
  written_ = write_session_cookies(*cookies);
  for (const KeptCookie& kept : *cookies) {
    // Without a lifetime (-1): put back as a session cookie, it stays one
    // and the engine never writes it into its own store.
    SoupCookie* cookie =
        soup_cookie_new(kept.name.c_str(), kept.value.c_str(), kept.domain.c_str(), kept.path.c_str(), -1);
    soup_cookie_set_secure(cookie, kept.secure);
    soup_cookie_set_http_only(cookie, kept.http_only);
    soup_cookie_set_same_site_policy(cookie, policy_of(kept.same_site));
    ++adding_;
    webkit_cookie_manager_add_cookie(manager_, cookie, cancellable_.get(), &SessionCookies::on_added, this);
    soup_cookie_free(cookie);  // the engine took a copy
  }
  if (adding_ == 0) return restored();
  app_.trace(app_.names().main_window, "session cookies: putting back " + std::to_string(adding_));
  restore_limit_ = g_timeout_add(
      restore_limit_ms,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<SessionCookies*>(data);
        self->restore_limit_ = 0;
        self->app_.trace(self->app_.names().main_window, "session cookies: not all back in time");
        self->restored();
        return G_SOURCE_REMOVE;
      },
      this);
}

void SessionCookies::on_added(GObject* source, GAsyncResult* result, gpointer data) {
  GError* failure = nullptr;
  webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &failure);
  GErrorPtr owned(failure);
  if (cancelled(failure)) return;
  auto* self = static_cast<SessionCookies*>(data);
  if (failure)
    self->app_.trace(self->app_.names().main_window, std::string("session cookie refused: ") + failure->message);
  if (--self->adding_ > 0) return;
  if (self->restoring_) {
    self->app_.trace(self->app_.names().main_window, "session cookies back");
    self->restored();
  }
  // Changes seen meanwhile were held back (see changed()).
  if (self->changed_while_fetching_ && !self->timer_) self->changed();
}

void SessionCookies::restored() {
  if (!restoring_) return;
  restoring_ = false;
  if (restore_limit_) g_source_remove(restore_limit_);
  restore_limit_ = 0;
  auto held = std::move(held_);
  for (auto& load : held) {
    // A window closed meanwhile wants no page.
    if (!app_.window_of(load.view.get())) continue;
    app_.trace(load.label, "load " + load.address);
    webkit_web_view_load_uri(load.view.get(), load.address.c_str());
  }
}

void SessionCookies::load_when_restored(WebKitWebView* view, const std::string& label, const std::string& address) {
  if (!restoring_) {
    app_.trace(label, "load " + address);
    webkit_web_view_load_uri(view, address.c_str());
    return;
  }
  held_.push_back({GObjectPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref(view))), label, address});
}

void SessionCookies::changed() {
  // A fetch now might miss a cookie still being put back: the write waits.
  if (fetching_ || adding_ > 0) {
    changed_while_fetching_ = true;
    return;
  }
  if (timer_) return;
  timer_ = g_timeout_add(
      write_delay_ms,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<SessionCookies*>(data);
        self->timer_ = 0;
        self->fetch();
        return G_SOURCE_REMOVE;
      },
      this);
}

void SessionCookies::fetch() {
  fetching_ = true;
  changed_while_fetching_ = false;
  webkit_cookie_manager_get_all_cookies(manager_, cancellable_.get(), &SessionCookies::on_fetched, this);
}

void SessionCookies::on_fetched(GObject* source, GAsyncResult* result, gpointer data) {
  GError* failure = nullptr;
  GList* cookies = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &failure);
  GErrorPtr owned(failure);
  if (cancelled(failure)) {
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    return;
  }
  auto* self = static_cast<SessionCookies*>(data);
  if (failure) self->app_.trace(self->app_.names().main_window, std::string("session cookies: ") + failure->message);
  self->fetched(cookies);
  g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
}

void SessionCookies::fetched(GList* cookies) {
  fetching_ = false;
  std::vector<KeptCookie> all;
  for (GList* item = cookies; item; item = item->next) {
    auto* cookie = static_cast<SoupCookie*>(item->data);
    all.push_back(KeptCookie{text_of(soup_cookie_get_domain(cookie)), text_of(soup_cookie_get_path(cookie)),
                             text_of(soup_cookie_get_name(cookie)), text_of(soup_cookie_get_value(cookie)),
                             soup_cookie_get_secure(cookie) != FALSE, soup_cookie_get_http_only(cookie) != FALSE,
                             same_site_of(cookie), soup_cookie_get_expires(cookie) == nullptr});
  }
  const std::string text = write_session_cookies(all);
  if (text != written_) {
    app_.keep(file_name().c_str(), text);
    written_ = text;
    std::size_t count = 0;
    for (const auto& cookie : all) count += cookie.session ? 1 : 0;
    app_.trace(app_.names().main_window, "session cookies kept: " + std::to_string(count));
  }
  if (waiting_) {
    if (changed_while_fetching_) return fetch();
    g_main_loop_quit(waiting_);
    return;
  }
  if (changed_while_fetching_) {
    changed_while_fetching_ = false;
    changed();
  }
}

void GtkApp::first_load(WebKitWebView* view, const std::string& label, const std::string& address) {
  if (session_cookies_) return session_cookies_->load_when_restored(view, label, address);
  trace(label, "load " + address);
  webkit_web_view_load_uri(view, address.c_str());
}

}  // namespace shell::gtk
