#pragma once
// A window that opens as it was last closed: its size, maximised or full
// screen, and the page's zoom, kept in the program's site data folder.
#include <gtk/gtk.h>

#include "site_window/window_state.hpp"

namespace shell::gtk {

class GtkWebWindow;

class KeptWindowState {
 public:
  // Gives `window` (its widget and view made, not yet shown) the state kept
  // last time, and follows its size from now on.
  explicit KeptWindowState(GtkWebWindow& window);
  KeptWindowState(const KeptWindowState&) = delete;
  KeptWindowState& operator=(const KeptWindowState&) = delete;

  void window_state_changed(const GdkEventWindowState& event);
  // Kept at once: a zoom level is set seldom, and a crash should not lose it.
  void zoom_changed(double level);
  void save();

 private:
  void restore();
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data);

  GtkWebWindow& window_;
  WindowState state_;  // as the window is now
};

}  // namespace shell::gtk
