#include "site_window/kept_state.hpp"

#include "backend.hpp"

namespace shell::gtk {

namespace {

constexpr const char* state_file = "window.ini";

// The work area of the screen the window will open on: the primary monitor,
// else the first; nothing when the display names none.
GdkRectangle work_area(GtkWidget* window) {
  GdkRectangle area{};
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

}  // namespace

KeptWindowState::KeptWindowState(GtkWebWindow& window) : window_(window) {
  restore();
  g_signal_connect(window.widget(), "configure-event", G_CALLBACK(&KeptWindowState::on_configure), this);
}

void KeptWindowState::restore() {
  GtkWidget* widget = window_.widget();
  GtkApp& app = window_.gtk_app();
  auto text = app.read_kept(state_file);
  if (!text) return;  // the first launch: the definition's size
  auto kept = WindowState::read(*text);
  if (!kept) {
    app.set_aside_kept(state_file, kept.error());
    return;
  }
  const GdkRectangle area = work_area(widget);
  state_ = kept->within(area.width, area.height);
  if (state_.width > 0 && state_.height > 0) {
    gtk_window_set_default_size(GTK_WINDOW(widget), state_.width, state_.height);
  }
  if (state_.maximized) gtk_window_maximize(GTK_WINDOW(widget));
  if (state_.fullscreen) gtk_window_fullscreen(GTK_WINDOW(widget));
  if (state_.zoom != 1.0) webkit_web_view_set_zoom_level(window_.web_view(), state_.zoom);
}

void KeptWindowState::window_state_changed(const GdkEventWindowState& event) {
  state_.fullscreen = (event.new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  state_.maximized = (event.new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

void KeptWindowState::zoom_changed(double level) {
  state_.zoom = level;
  save();
}

void KeptWindowState::save() { window_.gtk_app().keep(state_file, state_.write()); }

gboolean KeptWindowState::on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<KeptWindowState*>(data);
  // The size to come back to: the one the window has when it is neither
  // maximised nor full screen.
  GtkWindow* window = GTK_WINDOW(widget);
  if (!self->state_.maximized && !self->state_.fullscreen && !gtk_window_is_maximized(window)) {
    gtk_window_get_size(window, &self->state_.width, &self->state_.height);
  }
  return FALSE;
}

}  // namespace shell::gtk
