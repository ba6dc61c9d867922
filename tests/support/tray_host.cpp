// A stand-in for a panel that shows status icons, for the GUI tests: it owns
// org.kde.StatusNotifierWatcher on the test's session bus, says so, and
// prints one JSON line for each item that registers. On lines from standard
// input it reads the item's properties ("props"), middle-clicks it
// ("secondary"), reads its menu ("menu") and clicks a menu entry
// ("click <id>"), as a person at the panel would.
//
//   vm_tray_host      (DBUS_SESSION_BUS_ADDRESS names the bus)
#include <gio/gio.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Calls that do not fit this description are refused by GDBus itself, so on_method sees only the
// two methods below, each with a single string.
constexpr const char* watcher_xml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

constexpr const char* item_interface = "org.kde.StatusNotifierItem";

// Remembers one item: a later registration takes the place of the earlier one, and commands go to
// the latest. An empty service means that no item has registered yet, which on_input and
// on_property both test.
struct Host {
  GDBusConnection* bus = nullptr;
  std::string service;  // the registered item's bus name and object path
  std::string path;
};

std::string json_text(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      g_snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + '"';
}

// Flushes each line, as the test reads them through a pipe while this program keeps running.
void say(const std::string& line) { std::cout << line << std::endl; }

void on_method(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* host = static_cast<Host*>(data);
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* given;
    // Borrowed from parameters; the assignments below copy it into the host, which outlives the
    // call.
    g_variant_get(parameters, "(&s)", &given);
    // An item names its object path (its bus name is the sender) or its bus
    // name (at the standard path).
    host->service = given[0] == '/' ? sender : given;
    // If the sender :1.5 passes /my/item, the service is :1.5 and the path /my/item. If it passes
    // my.item.name, that is the service and the path is the standard one.
    host->path = given[0] == '/' ? given : "/StatusNotifierItem";
    // The reply goes out before the signal and the printed line, so the item is not kept waiting
    // for either.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                  "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", (host->service + host->path).c_str()), nullptr);
    say("{\"item\": {\"service\": " + json_text(host->service) + ", \"path\": " + json_text(host->path) + "}}");
  } else {
    // A host registering is accepted and nothing is recorded, since the watcher already reports a
    // host as present.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

// Answers each property from fixed values except the list of items. An item that first checks for
// a host is told there is one and can go on to register.
GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                      gpointer data) {
  auto* host = static_cast<Host*>(data);
  if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  // The two other names have returned above, so this is the list. It is empty before a
  // registration and afterwards holds one string, the bus name directly followed by the path, as
  // in the signal.
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  if (!host->service.empty()) g_variant_builder_add(&items, "s", (host->service + host->path).c_str());
  return g_variant_builder_end(&items);
}

// The reply, or a {"failed": …} line and nothing.
GVariant* call(Host* host, const char* path, const char* interface, const char* method, GVariant* parameters,
               const char* what) {
  GError* error = nullptr;
  // Waits up to ten seconds with the main loop at a stand, and takes over the floating parameters.
  // A reply belongs to the caller, who must release it; on failure the line is already printed, so
  // callers just return.
  GVariant* reply = g_dbus_connection_call_sync(host->bus, host->service.c_str(), path, interface, method, parameters,
                                                nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  if (!reply) {
    say("{\"failed\": {\"what\": " + json_text(what) + ", \"error\": " + json_text(error->message) + "}}");
    g_error_free(error);
  }
  return reply;
}

// Gives an empty string for a property that is missing or is not text. Object paths are accepted
// too, because the Menu property is usually one and would otherwise print as empty. The text is
// copied before the value it points into is released.
std::string property_text(GVariant* properties, const char* key) {
  GVariant* value = g_variant_lookup_value(properties, key, nullptr);
  if (!value) return "";
  std::string text =
      g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)
          ? g_variant_get_string(value, nullptr)
          : "";
  g_variant_unref(value);
  return text;
}

// Fetches all properties in one call and prints the same seven keys each time, so an empty string
// may mean that the item lacks the property.
void say_properties(Host* host) {
  GVariant* reply = call(host, host->path.c_str(), "org.freedesktop.DBus.Properties", "GetAll",
                         g_variant_new("(s)", item_interface), "props");
  if (!reply) return;
  GVariant* properties = g_variant_get_child_value(reply, 0);
  std::string line = "{\"props\": {";
  bool first = true;
  for (const char* key : {"Id", "Title", "Status", "IconName", "IconThemePath", "XAyatanaLabel", "Menu"}) {
    line += std::string(first ? "" : ", ") + json_text(key) + ": " + json_text(property_text(properties, key));
    first = false;
  }
  say(line + "}}");
  g_variant_unref(properties);
  g_variant_unref(reply);
}

// Asks the item anew for each menu command, so a menu that has moved since the last one is still
// found. An empty result means that the call failed and has been reported.
std::string menu_path(Host* host) {
  GVariant* reply = call(host, host->path.c_str(), "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", item_interface, "Menu"), "menu path");
  if (!reply) return "";
  // Get returns a tuple around a variant around the path, hence two steps to reach it and a
  // release for each.
  GVariant* boxed = g_variant_get_child_value(reply, 0);
  GVariant* value = g_variant_get_variant(boxed);
  std::string path = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  g_variant_unref(boxed);
  g_variant_unref(reply);
  return path;
}

// The top level of the menu: {"menu": [{"id": n, "label": "…", "visible": b}, …]}.
void say_menu(Host* host) {
  const std::string path = menu_path(host);
  if (path.empty()) return;
  const gchar* no_properties[] = {nullptr};
  // Parent 0 is the menu's root, and a depth of 1 brings its direct entries without their
  // submenus.
  GVariant* reply = call(host, path.c_str(), "com.canonical.dbusmenu", "GetLayout",
                         g_variant_new("(ii^as)", 0, 1, no_properties), "menu");
  if (!reply) return;
  guint revision;
  GVariant* layout;
  g_variant_get(reply, "(u@(ia{sv}av))", &revision, &layout);
  // The layout is an entry's id, its properties and its children, so index 2 is the list of
  // children.
  GVariant* children = g_variant_get_child_value(layout, 2);
  std::string line = "{\"menu\": [";
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // Each child arrives boxed in a variant and has the same three parts as the root, so it is
    // unwrapped before it is read.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id;
    GVariant* properties;
    GVariant* grandchildren;
    g_variant_get(child, "(i@a{sv}@av)", &id, &properties, &grandchildren);
    // The label points into properties, so the text has to be built before the releases below.
    const gchar* label = "";
    g_variant_lookup(properties, "label", "&s", &label);
    // Menus normally leave visible out for entries that are shown, so a missing value counts as
    // true.
    gboolean visible = TRUE;
    g_variant_lookup(properties, "visible", "b", &visible);
    line += std::string(i ? ", " : "") + "{\"id\": " + std::to_string(id) + ", \"label\": " + json_text(label) +
            ", \"visible\": " + (visible ? "true" : "false") + "}";
    g_variant_unref(grandchildren);
    g_variant_unref(properties);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  say(line + "]}");
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);
}

// Sends the clicked event a panel would send for this entry. The confirming line comes only after
// the program has answered the call, and a failed call prints its own line instead. The id is one
// that the menu command printed.
void click_menu(Host* host, int id) {
  const std::string path = menu_path(host);
  if (path.empty()) return;
  GVariant* reply = call(host, path.c_str(), "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), "click");
  if (!reply) return;
  g_variant_unref(reply);
  say("{\"clicked\": " + std::to_string(id) + "}");
}

// Reports success once the item has replied; the two zeros are the position of the click on the
// screen.
void secondary_activate(Host* host) {
  GVariant* reply =
      call(host, host->path.c_str(), item_interface, "SecondaryActivate", g_variant_new("(ii)", 0, 0), "secondary");
  if (!reply) return;
  g_variant_unref(reply);
  say("{\"secondary_activated\": true}");
}

// Handles one command per line, and the next is not read until its call has returned or timed out,
// so answers come in the order of the commands.
gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* host = static_cast<Host*>(data);
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    exit(0);  // the test is done with us
  }
  int id = 0;
  // Before a registration there is no bus name to call, so whatever the line says gets this
  // failure. A test has to wait for the item line first.
  if (host->service.empty()) {
    say("{\"failed\": {\"what\": \"input\", \"error\": \"no item has registered\"}}");
  } else if (g_str_has_prefix(line, "props")) {
    say_properties(host);
  } else if (g_str_has_prefix(line, "secondary")) {
    secondary_activate(host);
  } else if (g_str_has_prefix(line, "menu")) {
    say_menu(host);
  } else if (sscanf(line, "click %d", &id) == 1) {
    click_menu(host, id);
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  Host host;
  GError* error = nullptr;
  host.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!host.bus) {
    std::cerr << "no session bus: " << error->message << std::endl;
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(watcher_xml, nullptr);
  static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
  // In place before the name is asked for, since items may register as soon as they see the
  // watcher's name.
  g_dbus_connection_register_object(host.bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, &host, nullptr,
                                    nullptr);
  g_bus_own_name_on_connection(
      host.bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, gpointer) { say("{\"watcher\": true}"); }, nullptr, nullptr, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  // A closed pipe counts as an event too, so on_input runs once more, finds no line and ends the
  // process.
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, &host);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
