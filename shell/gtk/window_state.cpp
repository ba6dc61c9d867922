// A window that opens as it was last closed: its size, maximised or full
// screen, and the page's zoom, kept in the program's site data folder.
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

void GtkWebWindow::restore_state() {
  auto text = app_.read_kept(state_file);
  if (!text) return;  // the first launch: the definition's size
  auto kept = WindowState::read(*text);
  if (!kept) {
    app_.set_aside_kept(state_file, kept.error());
    return;
  }
  const GdkRectangle area = work_area(window_);
  state_ = kept->within(area.width, area.height);
  if (state_.width > 0 && state_.height > 0) {
    gtk_window_set_default_size(GTK_WINDOW(window_), state_.width, state_.height);
  }
  if (state_.maximized) gtk_window_maximize(GTK_WINDOW(window_));
  if (state_.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window_));
  if (state_.zoom != 1.0) webkit_web_view_set_zoom_level(web_view_, state_.zoom);
}

void GtkWebWindow::save_state() { app_.keep(state_file, state_.write()); }

gboolean GtkWebWindow::on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // The size to come back to: the one the window has when it is neither
  // maximised nor full screen.
  GtkWindow* window = GTK_WINDOW(widget);
  if (!self->state_.maximized && !self->state_.fullscreen && !gtk_window_is_maximized(window)) {
    gtk_window_get_size(window, &self->state_.width, &self->state_.height);
  }
  return FALSE;
}

}  // namespace shell::gtk
