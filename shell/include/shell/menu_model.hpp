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

// `package_name` names the application menu and its About item;
// `app_name` is the running application's name, used by Hide and Quit.
std::vector<Menu> standard_menus(const std::string& package_name, const std::string& app_name);

}  // namespace shell
