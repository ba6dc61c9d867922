// The unread count a site shows in its title or sets with the Badging API,
// published for docks and task bars with the launcher-entry signal they
// read. The window keeps its own title.
#include "unread_badge.hpp"

#include <algorithm>

#include "backend.hpp"
#include "badging_api.hpp"
#include "launcher_entry.hpp"
#include "unread_count.hpp"

namespace shell::gtk {

namespace {

// Titles, load events and the site's own badge messages all feed one schedule, and tell_due() then
// publishes what the schedule releases and sets a single timer for the rest. The same properties
// answer a dock's Query, so a dock that asks and one that listens read the same told() badge. The
// callbacks get a bare pointer to the UnreadBadge, so the destructor has to undo the timer, the
// bus registration and the signal handlers.
constexpr const char* launcher_interface = "com.canonical.Unity.LauncherEntry";

// The interface name here has to match launcher_interface, under which Update is emitted, and the
// argument types have to match the "(s@a{sv})" tuples built in on_query() and tell_due().
constexpr const char* interface_xml = R"(<node>
  <interface name="com.canonical.Unity.LauncherEntry">
    <method name="Query">
      <arg name="app_uri" type="s" direction="out"/>
      <arg name="properties" type="a{sv}" direction="out"/>
    </method>
    <signal name="Update">
      <arg name="app_uri" type="s"/>
      <arg name="properties" type="a{sv}"/>
    </signal>
  </interface>
</node>)";

std::string told_text(const DockBadge& badge) {
  switch (badge.kind) {
    case DockBadge::Kind::count: return std::to_string(badge.count);
    case DockBadge::Kind::mark: return "mark";
    case DockBadge::Kind::none: break;
  }
  return "none";
}

const char* taken_text(TitleTaken taken) {
  switch (taken) {
    case TitleTaken::counted: return "counted";
    case TitleTaken::held: return "held";
    case TitleTaken::waits_for_load: return "waits for the page to load";
    case TitleTaken::site_badge: return "left alone, the site sets its own badge";
  }
  return "";
}

// A steady clock, so setting the system's time neither hastens nor delays a due badge.
UnreadSchedule::Time now() { return std::chrono::steady_clock::now(); }

}  // namespace

UnreadBadge::UnreadBadge(GtkApp& app)
    : app_(app),
      interface_info_(g_dbus_node_info_new_for_xml(interface_xml, nullptr)),
      channel_(app.names().app_badge_channel()) {
  const std::string& id = app.description().application_id;
  LauncherEntry entry = launcher_entry(id);
  entry_ = std::move(entry.address);
  path_ = std::move(entry.object_path);
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app.application()));
  // Without a bus, an id or a parsed interface, bus_ and registration_ stay empty: no signal goes
  // out, but the app still hears of each badge through badge_told().
  if (!bus || id.empty() || !interface_info_) return;
  // The application only lends its connection; the reference taken here keeps it alive for the
  // unregistering in the destructor.
  bus_.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
  static const GDBusInterfaceVTable vtable = {&UnreadBadge::on_query, nullptr, nullptr, {}};
  registration_ = g_dbus_connection_register_object(bus, path_.c_str(), interface_info_->interfaces[0], &vtable, this,
                                                    nullptr, nullptr);
}

UnreadBadge::~UnreadBadge() {
  if (timer_) g_source_remove(timer_);
  if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
  // Objects already gone were taken out by forget(), so each one left can still be disconnected.
  // The weak reference goes too, or a view that outlives this object would call forget() on freed
  // memory.
  for (GObject* object : watched_) {
    g_signal_handlers_disconnect_by_data(object, this);
    g_object_weak_unref(object, &UnreadBadge::forget, this);
  }
}

void UnreadBadge::watch(WebKitWebView* view, WebKitUserContentManager* manager) {
  g_signal_connect(view, "notify::title", G_CALLBACK(&UnreadBadge::on_title_changed), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&UnreadBadge::on_load_changed), this);
  // In the page's own world, where the site's scripts look for it.
  const std::string script = badging_api_script(channel_);
  // At document start, so the API is in place before the site's own scripts look for it; frames
  // inside the page do not get it.
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);
  const std::string signal = "script-message-with-reply-received::" + channel_;
  // Connected before the handler is registered, so no message can arrive unheard. The signal's
  // detail has to be the registered channel name.
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(&UnreadBadge::on_badge_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, channel_.c_str(), nullptr);
  for (GObject* object : {G_OBJECT(view), G_OBJECT(manager)}) {
    g_object_weak_ref(object, &UnreadBadge::forget, this);
    watched_.push_back(object);
  }
}

// Runs while the object is being disposed of, so the pointer is only compared, never used. GLib
// has dropped the weak reference by itself.
void UnreadBadge::forget(gpointer data, GObject* gone) {
  auto& watched = static_cast<UnreadBadge*>(data)->watched_;
  watched.erase(std::remove(watched.begin(), watched.end(), gone), watched.end());
}

void UnreadBadge::on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* self = static_cast<UnreadBadge*>(data);
  const char* title = webkit_web_view_get_title(view);
  const auto count = unread_count(title ? title : "");
  const TitleTaken taken = self->schedule_.title_changed(count, now());
  // Every change of a flood is not worth a line; what the count does is.
  if (taken != TitleTaken::counted) {
    self->app_.trace("", "unread title " + (count ? "with the count " + std::to_string(*count) : "without a count") +
                             ": " + taken_text(taken));
  }
  self->tell_due();
}

void UnreadBadge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<UnreadBadge*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    self->schedule_.load_started();
  } else if (event == WEBKIT_LOAD_FINISHED) {
    self->schedule_.load_finished(now());
    self->tell_due();
  }
}

gboolean UnreadBadge::on_badge_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                       gpointer data) {
  auto* self = static_cast<UnreadBadge*>(data);
  // A message that is not a string is read as empty text. One that yields no badge leaves the
  // schedule as it was, but is still answered.
  GCharPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
  if (auto badge = read_badge_message(text ? text.get() : "")) {
    self->app_.trace("", "the site sets its badge: " + told_text(*badge));
    self->schedule_.badge_set(*badge);
    self->tell_due();
  }
  // Answered in every case, so the promise the page got from posting the message settles.
  GObjectPtr<JSCValue> nothing(jsc_value_new_undefined(jsc_value_get_context(message)));
  webkit_script_message_reply_return_value(reply, nothing.get());
  return TRUE;
}

void UnreadBadge::on_query(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                           GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<UnreadBadge*>(data);
  if (std::string(method) != "Query") {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                          method);
    return;
  }
  g_dbus_method_invocation_return_value(invocation,
                                        g_variant_new("(s@a{sv})", self->entry_.c_str(), self->properties()));
  self->app_.trace("", "unread count asked for: " + told_text(self->schedule_.told()));
}

// A count of 3 gives count 3, count-visible true and urgent false; a mark gives count-visible
// false and urgent true; no badge gives false for both. The result is a floating reference, which
// the "@a{sv}" in the callers' g_variant_new() takes over.
GVariant* UnreadBadge::properties() const {
  const DockBadge& badge = schedule_.told();
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(badge.count));
  g_variant_builder_add(&properties, "{sv}", "count-visible",
                        g_variant_new_boolean(badge.kind == DockBadge::Kind::count));
  // A mark has no number: docks show that something waits as they show
  // an app that asks for attention.
  g_variant_builder_add(&properties, "{sv}", "urgent", g_variant_new_boolean(badge.kind == DockBadge::Kind::mark));
  return g_variant_builder_end(&properties);
}

void UnreadBadge::tell_due() {
  const auto at = now();
  if (auto badge = schedule_.take_due(at)) {
    if (bus_) {
      // No destination name: the signal goes to whoever listens on the bus.
      g_dbus_connection_emit_signal(bus_.get(), nullptr, path_.c_str(), launcher_interface, "Update",
                                    g_variant_new("(s@a{sv})", entry_.c_str(), properties()), nullptr);
      app_.trace("", "unread count " + told_text(*badge));
    }
    app_.badge_told(*badge);
  }
  // Whatever was pending is replaced, so at most one timer runs however often titles change.
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
  const auto due = schedule_.next_due();
  if (!due) return;
  // Rounded up, so the timer does not fire just before the badge is due: 1500.2 ms becomes 1501. A
  // time already past becomes 0 and runs on the next turn of the loop.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(*due - at, UnreadSchedule::Time::duration{}));
  timer_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(wait.count()),
      [](gpointer data) -> gboolean {
        auto* self = static_cast<UnreadBadge*>(data);
        // Cleared before tell_due(), which would otherwise remove the source now running; cleared
        // after it, the id of a newly set timer would be lost.
        self->timer_ = 0;
        self->tell_due();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

}  // namespace shell::gtk
