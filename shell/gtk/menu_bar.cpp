// Draws the standard menu set as a GTK menu bar in each window, with the
// nearest Linux meaning for each standard action.
#include "backend.hpp"
#include "site_window/browser_key_input.hpp"

namespace shell::gtk {

namespace {

// What one entry's handler needs when it fires. The window is borrowed, so the entry must not
// outlive it; the struct itself belongs to the signal connection.
struct ItemAction {
  GtkWebWindow* window;
  MenuAction action;
};

// Decides only whether an entry can be chosen. An unavailable one still appears in its menu,
// greyed out.
bool available_here(MenuAction action) {
  // Linux has no services menu and no way to hide other programs.
  return action != MenuAction::Services && action != MenuAction::HideOthers;
}

}  // namespace

// Builds a new bar and a new accelerator group on each call. The bar comes back with a floating
// reference, which the container it is put into takes over.
GtkWidget* GtkWebWindow::build_menu_bar() {
  GtkWidget* bar = gtk_menu_bar_new();
  GtkAccelGroup* accelerators = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(window_), accelerators);
  for (const auto& menu : menus_for_window(app_.menus(), conduct_.browser_keys)) {
    GtkWidget* top = gtk_menu_item_new_with_label(menu.title.c_str());
    GtkWidget* submenu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
    for (const auto& item : menu.items) {
      // A separator has no label, shortcut or handler, so the rest of the loop body is skipped for
      // it.
      if (item.action == MenuAction::Separator) {
        gtk_menu_shell_append(GTK_MENU_SHELL(submenu), gtk_separator_menu_item_new());
        continue;
      }
      GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
      if (item.action == MenuAction::Services) gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), gtk_menu_new());
      gtk_widget_set_sensitive(entry, available_here(item.action));
      if (!item.shortcut.key.empty()) {
        // The key must be a name GDK knows. Primary is Control here: key "z" with primary and
        // shift gives GDK_CONTROL_MASK (4) | GDK_SHIFT_MASK (1) = 5, shown as Ctrl+Shift+Z.
        const guint key = gdk_keyval_from_name(item.shortcut.key.c_str());
        const auto mods = static_cast<GdkModifierType>((item.shortcut.primary ? GDK_CONTROL_MASK : 0) |
                                                       (item.shortcut.shift ? GDK_SHIFT_MASK : 0) |
                                                       (item.shortcut.alt ? GDK_MOD1_MASK : 0));
        // GDK answers VoidSymbol for a name it does not know. The entry then has no shortcut but
        // still works by click.
        if (key != GDK_KEY_VoidSymbol) {
          gtk_widget_add_accelerator(entry, "activate", accelerators, key, mods, GTK_ACCEL_VISIBLE);
        }
      }
      // Freed by the destroy callback given to the connection below, which runs when the entry
      // goes and its handlers are dropped, so nothing else may delete it.
      auto* action = new ItemAction{this, item.action};
      g_signal_connect_data(
          entry, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
            auto* what = static_cast<ItemAction*>(data);
            what->window->run_menu_action(what->action);
          }),
          action, [](gpointer data, GClosure*) { delete static_cast<ItemAction*>(data); }, GConnectFlags{});
      gtk_menu_shell_append(GTK_MENU_SHELL(submenu), entry);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), submenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  // The window took its own reference when the group was added, so dropping the one from creation
  // leaves the shortcuts working for as long as the window keeps the group.
  g_object_unref(accelerators);
  return bar;
}

// Runs in the window whose bar was used. Quit, Settings, Hide and ShowAll reach the whole program
// through app_; the others act on this window or its page.
void GtkWebWindow::run_menu_action(MenuAction action) {
  GtkWindow* window = GTK_WINDOW(window_);
  auto editing = [this](const char* command) { webkit_web_view_execute_editing_command(web_view_, command); };
  switch (action) {
    case MenuAction::About:
      gtk_show_about_dialog(window, "program-name", app_.description().package_name.c_str(), "version",
                            app_.description().version.c_str(), nullptr);
      break;
    case MenuAction::Hide:
      // GTK has no call to hide a whole program, so each window is minimized. ShowAll undoes it,
      // as presenting a window also restores it from that state.
      for (auto* each : app_.windows()) gtk_window_iconify(GTK_WINDOW(each->widget()));
      break;
    case MenuAction::ShowAll:
      for (auto* each : app_.windows()) gtk_window_present(GTK_WINDOW(each->widget()));
      break;
    case MenuAction::Quit: app_.quit(); break;
    case MenuAction::Settings: app_.show_settings(*this); break;
    case MenuAction::CloseWindow:
      gtk_window_close(window);  // a close request, as from the title bar
      break;
    case MenuAction::Undo: editing(WEBKIT_EDITING_COMMAND_UNDO); break;
    case MenuAction::Redo: editing(WEBKIT_EDITING_COMMAND_REDO); break;
    case MenuAction::Cut: editing(WEBKIT_EDITING_COMMAND_CUT); break;
    case MenuAction::Copy: editing(WEBKIT_EDITING_COMMAND_COPY); break;
    case MenuAction::Paste: editing(WEBKIT_EDITING_COMMAND_PASTE); break;
    case MenuAction::SelectAll: editing(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case MenuAction::ToggleFullScreen:
      // GTK 3 has a query for maximized but none for full screen, hence the window's own flag. It
      // is only read here, so it has to follow the real state elsewhere or the toggle goes the
      // wrong way.
      if (fullscreen_)
        gtk_window_unfullscreen(window);
      else
        gtk_window_fullscreen(window);
      break;
    case MenuAction::Minimize: gtk_window_iconify(window); break;
    case MenuAction::Zoom:
      if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
      else
        gtk_window_maximize(window);
      break;
    // From here to ActualSize the work is handed to keys_, which must be set by the time one of
    // these entries is chosen.
    case MenuAction::Find: keys_->run(BrowserKey::Find); break;
    case MenuAction::Print: keys_->run(BrowserKey::Print); break;
    case MenuAction::Reload: keys_->run(BrowserKey::Reload); break;
    case MenuAction::ZoomIn: keys_->run(BrowserKey::ZoomIn); break;
    case MenuAction::ZoomOut: keys_->run(BrowserKey::ZoomOut); break;
    case MenuAction::ActualSize: keys_->run(BrowserKey::ZoomReset); break;
    // Nothing to run: separators get no handler and the other two are greyed out. Naming them
    // instead of using a default lets the compiler warn when a new action is not handled.
    case MenuAction::Separator:
    case MenuAction::Services:
    case MenuAction::HideOthers: break;
  }
}

}  // namespace shell::gtk
