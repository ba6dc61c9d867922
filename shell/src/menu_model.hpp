#pragma once
// The standard application menu set, as plain data; each backend draws it.
#include <string>
#include <tuple>
#include <vector>

namespace shell {

enum class MenuAction {
  Separator,
  About,
  Services,
  Hide,
  HideOthers,
  ShowAll,
  Quit,
  Settings,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  ToggleFullScreen,
  Minimize,
  Zoom,
  // What a browser does with the page a window shows.
  Find,
  Print,
  Reload,
  ZoomIn,
  ZoomOut,
  ActualSize,
};

// A keyboard shortcut: a key ("q", "F11") with modifiers. `primary` is the
// platform's command modifier: Ctrl here, Command on macOS.
struct Shortcut {
  std::string key;  // empty: none
  bool primary = false;
  bool shift = false;
  bool alt = false;

  bool operator<(const Shortcut& other) const {
    return std::tie(key, primary, shift, alt) < std::tie(other.key, other.primary, other.shift, other.alt);
  }
};

struct MenuItem {
  std::string label;  // empty for a separator
  MenuAction action;
  Shortcut shortcut;
};

struct Menu {
  std::string title;
  std::vector<MenuItem> items;
};

// `package_name` names the About item; `app_name` is the running
// application's name, which titles the application menu and names Hide and
// Quit. A program with settings of its own has Settings… there too.
std::vector<Menu> standard_menus(const std::string& package_name, const std::string& app_name,
                                 bool has_settings = false);

// The menu of the program's status icon while it runs in the background:
// its windows back on screen, and Quit.
std::vector<MenuItem> status_icon_menu(const std::string& app_name);

// Whether the item works the page as a browser does (find, print, reload,
// zoom): only windows that answer a browser's keys show it.
bool page_action(MenuAction action);

// The menus as a window shows them: without the page's items unless it has
// a browser's keys, and with no separator at a menu's start or end or next
// to another.
std::vector<Menu> menus_for_window(const std::vector<Menu>& menus, bool browser_keys);

}  // namespace shell
