#pragma once
// The standard application menu set, as plain data; each backend draws it.
#include <string>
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

struct MenuItem {
  std::string label;  // empty for a separator
  MenuAction action;
  std::string accelerator;  // GTK accelerator syntax, "" for none
};

struct Menu {
  std::string title;
  std::vector<MenuItem> items;
};

// `package_name` names the application menu and its About item;
// `app_name` is the running application's name, used by Hide and Quit.
std::vector<Menu> standard_menus(const std::string& package_name, const std::string& app_name);

}  // namespace shell
