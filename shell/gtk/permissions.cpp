// What a site asks for that touches the user: asked in a bar above the
// page, never granted silently; the answer is kept per origin and kind in
// the program's data folder and applied without asking from then on.
#include <algorithm>
#include <functional>
#include <optional>

#include "backend.hpp"

namespace shell::gtk {

namespace {

constexpr const char* permissions_file = "permissions.ini";

// What the engine tells a page of its notification permission is not what
// the user answered: Notification.requestPermission() without the user's
// click is "denied" even for a site allowed in an earlier run, and a site
// blocked in an earlier run reads "default" and is asked again. Sites ask
// again before each notification, so in every frame of a site with a kept
// answer, the page's three ways to learn it give that answer at once, from
// its first script on, as browsers do. A question not yet answered goes on
// to the engine, which asks the user when the user's own action asked.
// `KEPT` is filled with an object of origins and "granted" or "denied".
constexpr std::string_view kept_answer_script = R"(((kept) => {
  const Notice = window.Notification;
  const answer = kept[location.origin];
  if (!Notice || typeof Notice.requestPermission !== "function" || !answer) return;
  Object.defineProperty(Notice, "permission", {get: () => answer, configurable: true});
  Notice.requestPermission = function requestPermission(callback) {
    if (typeof callback === "function") Promise.resolve().then(() => callback(answer));
    return Promise.resolve(answer);
  };
  const permissions = navigator.permissions;
  if (!permissions) return;
  const query = permissions.query.bind(permissions);
  permissions.query = function query_(descriptor) {
    return query(descriptor).then((status) => {
      if (descriptor && descriptor.name === "notifications") {
        Object.defineProperty(status, "state", {get: () => answer === "granted" ? "granted" : "denied"});
      }
      return status;
    });
  };
})(KEPT);)";

std::vector<PermissionKind> kinds_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {PermissionKind::Notifications};
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {PermissionKind::Location};
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {PermissionKind::Clipboard};
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return {PermissionKind::Screen};
    std::vector<PermissionKind> kinds;
    if (webkit_user_media_permission_is_for_video_device(media)) kinds.push_back(PermissionKind::Camera);
    if (webkit_user_media_permission_is_for_audio_device(media)) kinds.push_back(PermissionKind::Microphone);
    return kinds;
  }
  return {};
}

struct Origin {
  std::string text;  // scheme://host[:port]
  std::string host;
};

Origin origin_of(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri) return {};
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
  GCharPtr text(webkit_security_origin_to_string(origin));
  const char* host = webkit_security_origin_get_host(origin);
  Origin found{text ? text.get() : "", host ? host : ""};
  webkit_security_origin_unref(origin);
  return found;
}

// One question in a bar: Allow and Block are kept, closing it is "not now".
// `answered` hears the user's answer, or nothing for "not now".
class PermissionBar {
 public:
  using Answered = std::function<void(std::optional<PermissionAnswer>)>;

  PermissionBar(GtkWebWindow& window, std::vector<PermissionKind> kinds, Origin origin, Answered answered)
      : window_(window), kinds_(std::move(kinds)), origin_(std::move(origin)), answered_(std::move(answered)) {
    bar_ = gtk_info_bar_new_with_buttons("_Allow", Allow, "_Block", Block, nullptr);
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar_), TRUE);
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_QUESTION);
    GtkWidget* label = gtk_label_new(permission_question(origin_.host, kinds_).c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_pack_start(GTK_BOX(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label, TRUE, TRUE, 0);
    g_signal_connect(bar_, "response", G_CALLBACK(&PermissionBar::on_response), this);
    g_signal_connect(bar_, "destroy",
                     G_CALLBACK(+[](GtkWidget*, gpointer self) { delete static_cast<PermissionBar*>(self); }), this);
    // A question about a page that is gone is no question any more.
    committed_ = g_signal_connect(window.web_view(), "load-changed",
                                  G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                                    if (event == WEBKIT_LOAD_COMMITTED) {
                                      gtk_widget_destroy(static_cast<PermissionBar*>(self)->bar_);
                                    }
                                  }),
                                  this);
    window.add_bar(bar_, "asks: " + permission_question(origin_.host, kinds_));
  }

  ~PermissionBar() {
    g_signal_handler_disconnect(window_.web_view(), committed_);
    // No answer is "not now": the site may ask again later.
    if (answered_) answered_(std::nullopt);
  }
  PermissionBar(const PermissionBar&) = delete;
  PermissionBar& operator=(const PermissionBar&) = delete;

 private:
  enum Response { Allow = 1, Block };

  static void on_response(GtkInfoBar*, gint response, gpointer data) {
    auto* self = static_cast<PermissionBar*>(data);
    if (response == Allow || response == Block) {
      const PermissionAnswer answer = response == Allow ? PermissionAnswer::Allow : PermissionAnswer::Block;
      GtkApp& app = self->window_.gtk_app();
      for (PermissionKind kind : self->kinds_) app.site_permissions().set(self->origin_.text, kind, answer);
      app.save_site_permissions();
      for (GtkWebWindow* window : app.windows()) {
        if (window->conduct().permissions) window->take_new_answers();
      }
      app.trace(self->window_.label(), "the user answers " + self->origin_.text + ": " +
                                           (answer == PermissionAnswer::Allow ? "allow" : "block"));
      auto answered = std::move(self->answered_);
      self->answered_ = nullptr;
      if (answered) answered(answer);
      // Notifications would stop with the window: the app offers to run on.
      const bool notifications =
          std::find(self->kinds_.begin(), self->kinds_.end(), PermissionKind::Notifications) != self->kinds_.end();
      if (answer == PermissionAnswer::Allow && notifications) app.offer_background(self->window_);
    }
    gtk_widget_destroy(self->bar_);  // deletes this
  }

  GtkWebWindow& window_;
  std::vector<PermissionKind> kinds_;
  Origin origin_;
  Answered answered_;
  GtkWidget* bar_;
  gulong committed_ = 0;
};

}  // namespace

std::string GtkWebWindow::add_kept_answers() {
  if (kept_answers_) {
    webkit_user_content_manager_remove_script(content_manager_.get(), kept_answers_.get());
    kept_answers_.reset();
  }
  SitePermissions& permissions = app_.site_permissions();
  nlohmann::json kept = nlohmann::json::object();
  for (auto [answer, state] : {std::pair{PermissionAnswer::Allow, "granted"}, {PermissionAnswer::Block, "denied"}}) {
    for (const auto& origin : permissions.origins(PermissionKind::Notifications, answer)) kept[origin] = state;
  }
  if (kept.empty()) return "";
  std::string text(kept_answer_script);
  text.replace(text.rfind("KEPT"), 4, kept.dump());
  kept_answers_.reset(webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content_manager_.get(), kept_answers_.get());
  return text;
}

void GtkWebWindow::take_new_answers() {
  // The page in view asks again before each notification too, without the
  // user's click, which the engine answers "denied": it hears the answer now,
  // not only from its next load.
  const std::string text = add_kept_answers();
  if (text.empty()) return;
  webkit_web_view_evaluate_javascript(web_view_, text.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  app_.trace(label_, "the page hears the kept answers");
}

gboolean GtkWebWindow::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  const auto kinds = kinds_of(request);
  // Anything else, or a window that keeps no answers: refused, as the engine would.
  if (!self->conduct_.permissions || kinds.empty()) return FALSE;
  const Origin origin = origin_of(view);
  if (origin.text.empty()) return FALSE;
  self->app_.trace(self->label_, "permission asked by " + origin.text);

  // Kept answers apply at once: any kind blocked blocks the request.
  if (const auto answer = kept_answer(self->app_.site_permissions(), origin.text, kinds)) {
    if (*answer == PermissionAnswer::Allow) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    return TRUE;
  }
  g_object_ref(request);
  new PermissionBar(*self, kinds, origin, [request](std::optional<PermissionAnswer> answer) {
    if (answer == PermissionAnswer::Allow) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    g_object_unref(request);
  });  // owned by its bar
  return TRUE;
}

void GtkWebWindow::ask_permission(PermissionKind kind, const std::string& origin) {
  Origin asked{origin, ""};
  WebKitSecurityOrigin* security = webkit_security_origin_new_for_uri(origin.c_str());
  if (const char* host = webkit_security_origin_get_host(security)) asked.host = host;
  webkit_security_origin_unref(security);
  // The answer is kept by the bar and read when the site tries again.
  new PermissionBar(*this, {kind}, asked, nullptr);  // owned by its bar
}

gboolean GtkWebWindow::on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  const char* name = webkit_permission_state_query_get_name(query);
  if (!self->conduct_.permissions || !name) return FALSE;
  self->app_.trace(self->label_, std::string("permission state asked: ") + name);
  const auto kind = queried_permission_kind(name);
  if (!kind) return FALSE;
  GCharPtr origin(webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query)));
  const auto answer = self->app_.site_permissions().find(origin ? origin.get() : "", *kind);
  // What the page learns (navigator.permissions, Notification.permission)
  // is what the user answered; without an answer the engine's own rule
  // stands.
  if (!answer) return FALSE;
  webkit_permission_state_query_finish(
      query, *answer == PermissionAnswer::Allow ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED);
  return TRUE;
}

SitePermissions& GtkApp::site_permissions() {
  if (site_permissions_) return *site_permissions_;
  site_permissions_.emplace();
  if (auto text = read_kept(permissions_file)) {
    if (auto read = SitePermissions::read(*text)) {
      site_permissions_ = std::move(*read);
    } else {
      // The sites ask again.
      set_aside_kept(permissions_file, read.error());
    }
  }
  return *site_permissions_;
}

void GtkApp::save_site_permissions() {
  if (site_permissions_) keep(permissions_file, site_permissions_->write());
}

void GtkApp::initialize_notification_permissions() {
  SitePermissions& kept = site_permissions();
  GList* allowed = nullptr;
  GList* blocked = nullptr;
  for (const auto& origin : kept.origins(PermissionKind::Notifications, PermissionAnswer::Allow)) {
    allowed = g_list_prepend(allowed, webkit_security_origin_new_for_uri(origin.c_str()));
  }
  for (const auto& origin : kept.origins(PermissionKind::Notifications, PermissionAnswer::Block)) {
    blocked = g_list_prepend(blocked, webkit_security_origin_new_for_uri(origin.c_str()));
  }
  webkit_web_context_initialize_notification_permissions(context_.get(), allowed, blocked);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
  g_list_free_full(blocked, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

}  // namespace shell::gtk
