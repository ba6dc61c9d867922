#pragma once
// The find bar of a site window: text found on the page through WebKit's
// find controller, with "3 of 12" or "No matches" beside it; Esc closes it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "site_window/browser_keys.hpp"

namespace shell::gtk {

class GtkWebWindow;

class FindBar {
 public:
  // Follows the find controller of `window`'s view from now on.
  explicit FindBar(GtkWebWindow& window);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // Packed by the window above its page.
  GtkWidget* widget() const { return bar_; }
  // Opens it (Ctrl+F) with what was searched before ready to be typed over.
  void show();

 private:
  void find_again(bool forward);
  void show_status(bool searched);
  static void on_search_changed(GtkSearchEntry* entry, gpointer data);
  static void on_found_text(WebKitFindController*, guint count, gpointer data);
  static void on_failed_to_find_text(WebKitFindController*, gpointer data);
  static void on_counted_matches(WebKitFindController*, guint count, gpointer data);
  static void on_closed(GObject*, GParamSpec*, gpointer data);

  GtkWebWindow& window_;
  WebKitFindController* controller_;
  GtkWidget* bar_ = nullptr;
  GtkWidget* entry_ = nullptr;
  GtkWidget* status_ = nullptr;
  FindMatches matches_;
};

}  // namespace shell::gtk
