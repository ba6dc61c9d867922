#include "unreachable_site.hpp"

#include "backend.hpp"
#include "link_click_script.hpp"
#include "unreachable_page.hpp"
#include "window_address.hpp"

namespace shell::gtk {

namespace e = engine_errors;

// The engine's names and codes, as the neutral decision spells them.
static_assert(e::io_cancelled == G_IO_ERROR_CANCELLED && e::io_timed_out == G_IO_ERROR_TIMED_OUT &&
              e::io_host_not_found == G_IO_ERROR_HOST_NOT_FOUND &&
              e::io_host_unreachable == G_IO_ERROR_HOST_UNREACHABLE &&
              e::io_network_unreachable == G_IO_ERROR_NETWORK_UNREACHABLE &&
              e::io_connection_refused == G_IO_ERROR_CONNECTION_REFUSED &&
              e::io_connection_closed == G_IO_ERROR_CONNECTION_CLOSED);
static_assert(e::resolver_not_found == G_RESOLVER_ERROR_NOT_FOUND &&
              e::resolver_temporary_failure == G_RESOLVER_ERROR_TEMPORARY_FAILURE);
static_assert(e::network_transport == WEBKIT_NETWORK_ERROR_TRANSPORT &&
              e::network_unknown_protocol == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL &&
              e::network_cancelled == WEBKIT_NETWORK_ERROR_CANCELLED &&
              e::network_file_does_not_exist == WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST);
static_assert(e::policy_cannot_show_mime_type == WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE &&
              e::policy_cannot_show_uri == WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI &&
              e::policy_interrupted_by_policy_change == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE &&
              e::policy_restricted_port == WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT &&
              e::plugin_will_handle_load == WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
static_assert(e::tls_unknown_ca == G_TLS_CERTIFICATE_UNKNOWN_CA &&
              e::tls_bad_identity == G_TLS_CERTIFICATE_BAD_IDENTITY &&
              e::tls_not_activated == G_TLS_CERTIFICATE_NOT_ACTIVATED && e::tls_expired == G_TLS_CERTIFICATE_EXPIRED &&
              e::tls_revoked == G_TLS_CERTIFICATE_REVOKED && e::tls_insecure == G_TLS_CERTIFICATE_INSECURE);

namespace {

// How long a line about a refused link stays above the page.
constexpr guint line_seconds = 10;

}  // namespace

UnreachableSite::UnreachableSite(GtkWebWindow& window)
    : window_(window),
      view_(window.web_view()),
      network_(G_NETWORK_MONITOR(g_object_ref(g_network_monitor_get_default()))) {
  g_signal_connect(view_, "load-failed", G_CALLBACK(&UnreachableSite::on_load_failed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(&UnreachableSite::on_tls_errors), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&UnreachableSite::on_load_changed), this);
  g_signal_connect(network_.get(), "network-changed", G_CALLBACK(&UnreachableSite::on_network_changed), this);
  watch_link_clicks();
}

UnreachableSite::~UnreachableSite() {
  stop_trying();
  if (line_timer_) g_source_remove(line_timer_);
  if (line_bar_) g_signal_handlers_disconnect_by_data(line_bar_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(manager_, this);
  g_signal_handlers_disconnect_by_data(network_.get(), this);
}

void UnreachableSite::watch_link_clicks() {
  const ShellNames& names = window_.gtk_app().names();
  // The page API's name with a suffix is an identifier too. The world is
  // the program's own: no script of the page runs in it or reaches its channel.
  const std::string channel = names.page_api + "LinkFollowed";
  const std::string world = names.scheme + "-links";
  manager_ = webkit_web_view_get_user_content_manager(view_);
  const std::string source = link_click_script(channel);
  WebKitUserScript* script =
      webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, nullptr);
  webkit_user_content_manager_add_script(manager_, script);
  webkit_user_script_unref(script);
  const std::string signal = "script-message-with-reply-received::" + channel;
  g_signal_connect(manager_, signal.c_str(), G_CALLBACK(&UnreachableSite::on_link_followed), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, channel.c_str(), world.c_str());
}

gboolean UnreachableSite::on_link_followed(WebKitUserContentManager*, JSCValue* message,
                                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<UnreachableSite*>(data);
  GCharPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
  GObjectPtr<JSCValue> nothing(jsc_value_new_null(jsc_value_get_context(message)));
  webkit_script_message_reply_return_value(reply, nothing.get());
  if (!text) return TRUE;
  const std::string address = text.get();
  const std::string scheme = address_scheme(address);
  // Only a port the engine refuses: every other link is the engine's to
  // follow, and says for itself when it fails.
  if ((scheme == "http" || scheme == "https") && engine_refuses_port(address)) {
    self->window_.gtk_app().trace(self->window_.label(), "engine refused " + address);
    self->show_line(refused_link_line(address, load_failure({e::policy, e::policy_restricted_port})));
  }
  return TRUE;
}

gboolean UnreachableSite::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* self = static_cast<UnreachableSite*>(data);
  if (!error) return FALSE;
  return self->failed(uri ? uri : "", load_failure({g_quark_to_string(error->domain), error->code}));
}

gboolean UnreachableSite::on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags,
                                        gpointer data) {
  return static_cast<UnreachableSite*>(data)->failed(uri ? uri : "", certificate_failure(flags));
}

bool UnreachableSite::failed(const std::string& address, const LoadFailure& failure) {
  GtkApp& app = window_.gtk_app();
  switch (failure.response) {
    case FailureResponse::Nothing:
      app.trace(window_.label(), "load of " + address + " ended: nothing to say");
      return false;
    case FailureResponse::Line:
      app.trace(window_.label(), "engine refused " + address);
      show_line(refused_link_line(address, failure));
      return true;
    case FailureResponse::Notice:
    case FailureResponse::CertificateNotice: show_notice(address, failure); return true;
  }
  return false;
}

void UnreachableSite::show_notice(const std::string& address, const LoadFailure& failure) {
  GtkApp& app = window_.gtk_app();
  // A different address fails afresh: its waits start from the shortest.
  if (!on_show_ || address != address_) tries_ = 0;
  address_ = address;
  failure_ = failure;
  stop_trying();
  const char* title = gtk_window_get_title(GTK_WINDOW(window_.widget()));
  const std::string name = title && *title ? title : app.description().display_name;
  const std::string html = unreachable_page_html(name, address_, failure_, app.names().reload_address());
  app.trace(window_.label(), "unreachable notice for " + address_ + ": " + failure_.what);
  // In place of the failed address, which stays the view's address, so that
  // Back leads to the page before it; the notice's own document has no
  // address of the site's.
  loading_notice_ = true;
  webkit_web_view_load_alternate_html(view_, html.c_str(), address_.c_str(), nullptr);
  if (failure_.retries) {
    schedule_try();
  } else {
    app.trace(window_.label(), "no try again for " + address_);
  }
}

void UnreachableSite::schedule_try() {
  const auto delay = retry_delay(tries_);
  window_.gtk_app().trace(window_.label(), "try again in " + std::to_string(delay.count()) + " s");
  timer_ = g_timeout_add_seconds(
      static_cast<guint>(delay.count()),
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<UnreachableSite*>(data);
        self->timer_ = 0;
        ++self->tries_;
        self->load_again("after a wait");
        return G_SOURCE_REMOVE;
      },
      this);
}

void UnreachableSite::stop_trying() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
}

void UnreachableSite::load_again(const char* why) {
  stop_trying();
  window_.gtk_app().trace(window_.label(), std::string("trying again ") + why + ": " + address_);
  webkit_web_view_load_uri(view_, address_.c_str());
}

void UnreachableSite::try_again() {
  if (!offers_try_again()) return;
  load_again("on Try Again");
}

void UnreachableSite::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<UnreachableSite*>(data);
  // Any change may be the way back (a new network, a cable): try at once,
  // and the waits start again from the shortest. A try under way (no wait
  // pending) is left to end first: a network that flaps starts no storm.
  if (!available || !self->offers_try_again() || !self->timer_) return;
  self->tries_ = 0;
  self->load_again("as the network changed");
}

void UnreachableSite::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<UnreachableSite*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (event == WEBKIT_LOAD_STARTED) self->started_ = uri ? uri : "";
  if (event != WEBKIT_LOAD_COMMITTED) return;
  if (self->loading_notice_) {
    self->loading_notice_ = false;
    self->on_show_ = true;
    return;
  }
  // Any other page on show (the site, or Back to the page before): the
  // site is there, or the user went elsewhere.
  if (self->on_show_) self->window_.gtk_app().trace(self->window_.label(), "unreachable notice gone");
  self->on_show_ = false;
  self->stop_trying();
  // The engine turns a load of a port it refuses into an empty page without
  // a word: say what happened.
  if (uri && std::string_view(uri) == "about:blank" && engine_refuses_port(self->started_)) {
    const std::string address = self->started_;
    self->window_.gtk_app().trace(self->window_.label(), "engine refused " + address);
    self->show_line(refused_link_line(address, load_failure({e::policy, e::policy_restricted_port})));
  }
}

void UnreachableSite::show_line(const std::string& text) {
  if (line_bar_) gtk_widget_destroy(line_bar_);  // one line at a time: the latest
  line_bar_ = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(line_bar_), GTK_MESSAGE_WARNING);
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(line_bar_), TRUE);
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_box_pack_start(GTK_BOX(gtk_info_bar_get_content_area(GTK_INFO_BAR(line_bar_))), label, TRUE, TRUE, 0);
  g_signal_connect(line_bar_, "response",
                   G_CALLBACK(+[](GtkInfoBar* bar, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(bar)); }), nullptr);
  g_signal_connect(line_bar_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<UnreachableSite*>(data);
                     self->line_bar_ = nullptr;
                     if (self->line_timer_) g_source_remove(self->line_timer_);
                     self->line_timer_ = 0;
                   }),
                   this);
  // It says what just happened, and goes once it has been read.
  line_timer_ = g_timeout_add_seconds(
      line_seconds,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<UnreachableSite*>(data);
        self->line_timer_ = 0;
        if (self->line_bar_) gtk_widget_destroy(self->line_bar_);
        return G_SOURCE_REMOVE;
      },
      this);
  window_.add_bar(line_bar_, "refused: " + text);
}

}  // namespace shell::gtk
