// A stand-in for the desktop's side of a session bus, for the GUI tests: a
// notification server (org.freedesktop.Notifications) and a dock listening
// for launcher-entry signals. It prints one JSON line for everything it
// receives; on a line "click <id>" from standard input it clicks that
// notification as a person would, and on "query <bus name> <object path>"
// it asks that launcher entry for its count, as a dock started late does.
//
//   vm_desktop_recorder      (DBUS_SESSION_BUS_ADDRESS names the bus)
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// GDBus checks incoming calls against this description before on_method sees them, so a method
// missing here, or arguments of other types, never reach it. A change to the arguments must be
// made here and in the format strings of on_method together.
constexpr const char* interface_xml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

// Lives in main's frame and reaches on_method and on_input as their user data, so it must last as
// long as the main loop. Ids start at 1 because a zero in Notify's second argument means that no
// earlier notification is replaced.
struct Recorder {
  GDBusConnection* bus = nullptr;
  guint next_id = 1;
};

std::string json_text(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (*c == '"' || *c == '\\') {
      out += '\\';
      out += *c;
    } else if (byte < 0x20) {
      char escaped[8];
      g_snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += *c;
    }
  }
  return out + '"';
}

// The endl flushes, so a test reading through a pipe gets the line at once and not when a buffer
// fills.
void say(const std::string& line) { std::cout << line << std::endl; }

// Runs on the main loop for each call to the notification object. Each branch has to answer the
// invocation, or the caller would wait until its call times out.
void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer data) {
  auto* recorder = static_cast<Recorder*>(data);
  const std::string name = method;
  if (name == "Notify") {
    const gchar *app_name, *icon, *summary, *body;
    guint32 replaces;
    GVariant *actions, *hints;
    gint32 timeout;
    // The strings marked & are borrowed from parameters and must not be freed; the two values
    // marked @ are new references, released below once the line is printed.
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app_name, &replaces, &icon, &summary, &body, &actions, &hints,
                  &timeout);
    // A lookup leaves its target alone when the key is missing or holds another type, so the value
    // set beforehand serves as the default.
    const gchar* entry = "";
    g_variant_lookup(hints, "desktop-entry", "&s", &entry);
    // A notification's picture: the icon argument, or a named or file icon
    // in the image-path hint.
    const gchar* image = icon;
    g_variant_lookup(hints, "image-path", "&s", &image);
    // A replacement keeps its id and does not advance the counter: calls with replaces 0, 1 and 0
    // get the ids 1, 1 and 2.
    const guint32 id = replaces ? replaces : recorder->next_id++;
    say("{\"notify\": {\"id\": " + std::to_string(id) + ", \"app_name\": " + json_text(app_name) +
        ", \"summary\": " + json_text(summary) + ", \"body\": " + json_text(body) +
        ", \"desktop_entry\": " + json_text(entry) + ", \"icon\": " + json_text(image) + "}}");
    // Only now, since entry and image may point into hints.
    g_variant_unref(actions);
    g_variant_unref(hints);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (name == "CloseNotification") {
    guint32 id;
    g_variant_get(parameters, "(u)", &id);
    say("{\"closed\": " + std::to_string(id) + "}");
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "GetCapabilities") {
    const gchar* capabilities[] = {"actions", "body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else {
    // GetServerInformation is the one declared method left at this point.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "recorder", "vellmark", "1", "1.2"));
  }
}

// {"<kind>": {"uri", "count", "visible", "urgent"}} for a launcher entry's
// (s a{sv}).
void say_launcher_entry(const char* kind, GVariant* parameters) {
  // Serves both the Update signal and the reply to a query, which share this shape. Properties
  // that are absent print as 0 or false, so the line has the same fields each time.
  const gchar* uri;
  GVariant* properties;
  g_variant_get(parameters, "(&s@a{sv})", &uri, &properties);
  gint64 count = 0;
  gboolean visible = FALSE, urgent = FALSE;
  g_variant_lookup(properties, "count", "x", &count);
  g_variant_lookup(properties, "count-visible", "b", &visible);
  g_variant_lookup(properties, "urgent", "b", &urgent);
  say(std::string("{\"") + kind + "\": {\"uri\": " + json_text(uri) + ", \"count\": " + std::to_string(count) +
      ", \"visible\": " + (visible ? "true" : "false") + ", \"urgent\": " + (urgent ? "true" : "false") + "}}");
  g_variant_unref(properties);
}

void on_launcher_entry(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer) {
  say_launcher_entry("launcher", parameters);
}

// Blocks the main loop until the entry answers or ten seconds pass, so notifications arriving
// meanwhile are handled afterwards. Asking for the reply type turns an answer of another shape
// into an error, which is printed as query_failed.
void query_launcher_entry(GDBusConnection* bus, const char* name, const char* path) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, name, path, "com.canonical.Unity.LauncherEntry", "Query", nullptr,
                                  G_VARIANT_TYPE("(sa{sv})"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  if (!reply) {
    say("{\"query_failed\": " + json_text(error->message) + "}");
    g_error_free(error);
    return;
  }
  say_launcher_entry("query", reply);
  g_variant_unref(reply);
}

// Takes one line per call and stays installed by returning G_SOURCE_CONTINUE. The end of input
// ends the whole process, and a line that matches neither command is passed over without output.
gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* recorder = static_cast<Recorder*>(data);
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    exit(0);  // the test is done with us
  }
  guint id = 0;
  // The width of 255 in the scan leaves room for the terminating zero in each buffer.
  char name[256], path[256];
  if (sscanf(line, "query %255s %255s", name, path) == 2) {
    query_launcher_entry(recorder->bus, name, path);
  } else if (sscanf(line, "click %u", &id) == 1) {
    // With no destination given, both signals go out to every listener on the bus. The action
    // comes before the closing, so the program hears of the click while it still knows the
    // notification.
    g_dbus_connection_emit_signal(recorder->bus, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", id, "default"), nullptr);
    g_dbus_connection_emit_signal(recorder->bus, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "NotificationClosed", g_variant_new("(uu)", id, 2),
                                  nullptr);
    // Emitting only queues the signals; the flush makes sure they have left before the test reads
    // that the click is done.
    g_dbus_connection_flush_sync(recorder->bus, nullptr, nullptr);
    say("{\"clicked\": " + std::to_string(id) + "}");
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  Recorder recorder;
  GError* error = nullptr;
  recorder.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!recorder.bus) {
    std::cerr << "no session bus: " << error->message << std::endl;
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml, nullptr);
  static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
  // The object is registered before the name is requested, so a program that sees the name appear
  // finds the methods already answering.
  g_dbus_connection_register_object(recorder.bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable,
                                    &recorder, nullptr, nullptr);
  // Null for the sender and the object path accepts updates from any program at any path.
  g_dbus_connection_signal_subscribe(recorder.bus, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr,
                                     nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_launcher_entry, nullptr, nullptr);
  g_bus_own_name_on_connection(
      recorder.bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, gpointer) { say("{\"ready\": true}"); }, nullptr, nullptr, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  // Watching for a hang-up as well lets on_input notice that the test closed the pipe, and exit.
  // Nothing quits the main loop otherwise.
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, &recorder);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
