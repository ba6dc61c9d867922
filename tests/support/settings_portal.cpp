// A stand-in for the desktop's settings portal, for the GUI tests: it owns
// org.freedesktop.portal.Desktop on the test's session bus and answers the
// appearance's color-scheme (0 no preference, 1 dark, 2 light) from its
// argument; a line "color-scheme N" on standard input changes it and
// signals the change, as a desktop does when the user switches.
//
//   vm_settings_portal N      (DBUS_SESSION_BUS_ADDRESS names the bus)
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// Read and ReadOne have the same signature here, so on_method can tell them apart only by name.
constexpr const char* portal_xml = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

// This pair is the one setting the portal knows; replies, the lookup check and the change signal
// all use it.
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* color_scheme = "color-scheme";

// on_input writes the scheme and on_method reads it. Both run on the main loop's thread, so no
// lock is needed.
struct Portal {
  GDBusConnection* bus = nullptr;
  guint32 scheme = 0;
};

// Flushed line by line, because the test waits for these lines to know how far the portal has got.
void say(const std::string& line) { std::cout << line << std::endl; }

void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer data) {
  auto* portal = static_cast<Portal*>(data);
  // The list of namespaces in the request is not looked at: the reply holds the appearance
  // namespace whatever was asked for.
  if (g_strcmp0(method, "ReadAll") == 0) {
    GVariantBuilder keys;
    g_variant_builder_init(&keys, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&keys, "{sv}", color_scheme, g_variant_new_uint32(portal->scheme));
    GVariantBuilder namespaces;
    g_variant_builder_init(&namespaces, G_VARIANT_TYPE("a{sa{sv}}"));
    // Adding the inner builder by its address also ends it, so keys needs no clearing and must not
    // be used again.
    g_variant_builder_add(&namespaces, "{sa{sv}}", appearance, &keys);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sa{sv}})", &namespaces));
    say("{\"read\": \"all\"}");
    return;
  }
  const gchar *name_space, *key;
  g_variant_get(parameters, "(&s&s)", &name_space, &key);
  // Any other setting gets an error reply and prints no line, so the read lines count only reads
  // that were answered.
  if (g_strcmp0(name_space, appearance) != 0 || g_strcmp0(key, color_scheme) != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
    return;
  }
  // With scheme 1, ReadOne answers a variant holding 1, and Read a variant holding a variant
  // holding 1. Each wrapper takes over the new value's floating reference, so there is nothing to
  // release.
  GVariant* value = g_variant_new_uint32(portal->scheme);
  // Read, the older call, wraps the value in one more variant.
  if (g_strcmp0(method, "Read") == 0) value = g_variant_new_variant(value);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
  say(std::string("{\"read\": \"") + method + "\"}");
}

// The name is not checked because version is the only property the interface declares.
GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**, gpointer) {
  return g_variant_new_uint32(2);
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* portal = static_cast<Portal*>(data);
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    exit(0);  // the test is done with us
  }
  guint32 scheme = 0;
  if (sscanf(line, "color-scheme %u", &scheme) == 1) {
    // Stored before the signal goes out, so a program that reads the setting again on hearing it
    // gets the new value. The signal is sent even when the number is the same as before.
    portal->scheme = scheme;
    g_dbus_connection_emit_signal(
        portal->bus, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
        g_variant_new("(ssv)", appearance, color_scheme, g_variant_new_uint32(scheme)), nullptr);
    // Pushes the signal out before the changed line tells the test that it was sent.
    g_dbus_connection_flush_sync(portal->bus, nullptr, nullptr);
    say("{\"changed\": " + std::to_string(scheme) + "}");
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  Portal portal;
  // Without an argument, or with one that does not begin with a number, the scheme is 0.
  portal.scheme = argc > 1 ? static_cast<guint32>(std::strtoul(argv[1], nullptr, 10)) : 0;
  GError* error = nullptr;
  portal.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!portal.bus) {
    std::cerr << "no session bus: " << error->message << std::endl;
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(portal_xml, nullptr);
  static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
  // Registered ahead of the name, so that whoever waits for the name or for the ready line can
  // read settings straight away.
  g_dbus_connection_register_object(portal.bus, "/org/freedesktop/portal/desktop", node->interfaces[0], &vtable,
                                    &portal, nullptr, nullptr);
  g_bus_own_name_on_connection(
      portal.bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, gpointer) { say("{\"ready\": true}"); }, nullptr, nullptr, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  // The hang-up condition wakes on_input when the test closes its end, and that is how this
  // program stops.
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, &portal);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
