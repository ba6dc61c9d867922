// Notifications a site is allowed to show become the program's own desktop
// notifications (the desktop shows its name and icon); a click brings the
// window to the front and tells the page. A window's side of them is
// site_window/page_notifications.cpp.
#include <iostream>

#include "backend.hpp"

namespace shell::gtk {

namespace {

constexpr const char* click_action = "site-notification";

}  // namespace

void GtkApp::notify(const std::string& id, const std::string& title, const std::string& body,
                    const std::string& click_target) {
  GObjectPtr<GNotification> notification(g_notification_new(title.c_str()));
  if (!body.empty()) g_notification_set_body(notification.get(), body.c_str());
  // The app's icon, as its launcher entry installed it in the icon theme.
  if (!description_.application_id.empty()) {
    GObjectPtr<GIcon> icon(g_themed_icon_new(description_.application_id.c_str()));
    g_notification_set_icon(notification.get(), icon.get());
  }
  g_notification_set_default_action_and_target(notification.get(), (std::string("app.") + click_action).c_str(), "s",
                                               click_target.c_str());
  g_application_send_notification(G_APPLICATION(application_), id.c_str(), notification.get());
  trace("", "notification " + id + ": " + title);
}

void GtkApp::notify_for_site(const std::string& window, WebKitNotification* notification) {
  const std::string id = "site-" + std::to_string(webkit_notification_get_id(notification));
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  notify(id, title ? title : "", body ? body : "", id);
  notifications_[id] = {GObjectPtr<WebKitNotification>(WEBKIT_NOTIFICATION(g_object_ref(notification))), window};
  // The site closes its own notification (read elsewhere, say): so does the desktop.
  g_signal_connect(
      notification, "closed", G_CALLBACK(+[](WebKitNotification* closed, gpointer app) {
        static_cast<GtkApp*>(app)->withdraw_notification("site-" + std::to_string(webkit_notification_get_id(closed)));
      }),
      this);
}

void GtkApp::withdraw_notification(const std::string& id) {
  g_application_withdraw_notification(G_APPLICATION(application_), id.c_str());
  notifications_.erase(id);
}

void GtkApp::install_notification_action() {
  GSimpleAction* action = g_simple_action_new(click_action, G_VARIANT_TYPE_STRING);
  g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* target, gpointer app) {
                     static_cast<GtkApp*>(app)->notification_clicked(g_variant_get_string(target, nullptr));
                   }),
                   this);
  g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
  g_object_unref(action);
}

void GtkApp::notification_clicked(const std::string& target) {
  // A site's notification names itself; the program's own name a window.
  std::string label = target;
  if (auto found = notifications_.find(target); found != notifications_.end()) {
    webkit_notification_clicked(found->second.first.get());
    label = found->second.second;
  }
  if (Window* shown = window(label)) {
    shown->present();
  } else {
    present();
  }
}

}  // namespace shell::gtk
