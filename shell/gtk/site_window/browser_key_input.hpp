#pragma once
// A browser's keys for what the page leaves alone (shell/src/site_window/browser_keys.hpp
// names them), the mouse's back and forward buttons, and the menu items that
// do the same.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "site_window/browser_keys.hpp"

namespace shell::gtk {

class GtkWebWindow;

class BrowserKeyInput {
 public:
  // `page_keys`: the page's own keys come back here (a site window); without
  // it only the menu's items run keys.
  BrowserKeyInput(GtkWebWindow& window, bool page_keys);
  ~BrowserKeyInput();
  BrowserKeyInput(const BrowserKeyInput&) = delete;
  BrowserKeyInput& operator=(const BrowserKeyInput&) = delete;

  // The mouse's back and forward buttons on the view, after the window's
  // own count of the user's presses.
  void follow_mouse_buttons();
  // A key the page left alone: true when it was one of a browser's.
  bool take(const GdkEventKey* event);
  void run(BrowserKey key);

 private:
  void add_history_keys();
  void print();
  void set_zoom(double level);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data);

  GtkWebWindow& window_;
  WebKitUserContentManager* manager_ = nullptr;  // the view's, with the history keys
};

}  // namespace shell::gtk
