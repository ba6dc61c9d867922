// The unread count a site shows in its title, published for docks and task
// bars with the launcher-entry signal they read. The window keeps its own
// title.
#include "backend.hpp"
#include "unread_count.hpp"

namespace shell::gtk {

void GtkWebWindow::on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  const char* title = webkit_web_view_get_title(view);
  self->app_.publish_unread_count(unread_count(title ? title : ""));
}

void GtkApp::publish_unread_count(std::optional<long> count) {
  if (count_published_ && count == published_count_) return;
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_));
  if (!bus || description_.application_id.empty()) return;
  published_count_ = count;
  count_published_ = true;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count.value_or(0)));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count.has_value() && *count > 0));
  const std::string entry = "application://" + description_.application_id + ".desktop";
  // Any object path will do; docks listen for the interface's signal.
  std::string path = "/" + description_.application_id;
  for (char& c : path) {
    if (c == '.' || c == '-') c = '/';
  }
  g_dbus_connection_emit_signal(bus, nullptr, path.c_str(), "com.canonical.Unity.LauncherEntry", "Update",
                                g_variant_new("(sa{sv})", entry.c_str(), &properties), nullptr);
  trace("", "unread count " + (count ? std::to_string(*count) : std::string("none")));
}

}  // namespace shell::gtk
