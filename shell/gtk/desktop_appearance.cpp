#include "desktop_appearance.hpp"

#include <gtk/gtk.h>

#include "color_scheme.hpp"

namespace shell::gtk {

namespace {

constexpr const char* portal = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";

// The colour scheme in a value of ReadOne (v) or of the older Read (v in v).
std::optional<std::uint32_t> scheme_in(GVariant* value) {
  GVariant* inner = value;
  g_variant_ref(inner);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  std::optional<std::uint32_t> scheme;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(inner);
  g_variant_unref(inner);
  return scheme;
}

}  // namespace

DesktopAppearance::DesktopAppearance(Appearance chosen) : chosen_(chosen), cancellable_(g_cancellable_new()) {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  toolkit_prefers_dark_ = dark;
  apply();
  // The app's own choice stands whatever the desktop says.
  if (chosen_ != Appearance::System) return;
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus_) return;
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), portal, settings_interface, "SettingChanged", portal_path, appearance_namespace,
      G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
          gpointer data) {
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        g_variant_get(parameters, "(&s&sv)", nullptr, &key, &value);
        auto* self = static_cast<DesktopAppearance*>(data);
        if (g_strcmp0(key, color_scheme_key) == 0) {
          self->desktop_scheme_ = scheme_in(value);
          self->apply();
        }
        g_variant_unref(value);
      },
      this, nullptr);
  // Asked without waiting: a portal started on demand must not hold the
  // first window up.
  g_dbus_connection_call(
      bus_.get(), portal, portal_path, settings_interface, "ReadOne",
      g_variant_new("(ss)", appearance_namespace, color_scheme_key), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1,
      cancellable_.get(),
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (!reply) return;  // no portal, or cancelled with the app
        static_cast<DesktopAppearance*>(data)->on_read(reply);
        g_variant_unref(reply);
      },
      this);
}

DesktopAppearance::~DesktopAppearance() {
  g_cancellable_cancel(cancellable_.get());
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void DesktopAppearance::on_read(GVariant* reply) {
  GVariant* value = g_variant_get_child_value(reply, 0);
  desktop_scheme_ = scheme_in(value);
  g_variant_unref(value);
  apply();
}

void DesktopAppearance::apply() {
  // The pages' prefers-color-scheme follows the windows' variant. Set only
  // when it changes: each setting reloads the theme, which costs a start
  // tens of milliseconds.
  const gboolean dark = windows_are_dark(chosen_, desktop_scheme_, toolkit_prefers_dark_) ? TRUE : FALSE;
  gboolean now = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &now, nullptr);
  if (now != dark) g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

}  // namespace shell::gtk
