#include "shell/menu_model.hpp"

namespace shell {

std::vector<Menu> standard_menus(const std::string& package_name, const std::string& app_name) {
  const MenuItem separator{"", MenuAction::Separator, ""};
  return {
      {package_name,
       {
           {"About " + package_name, MenuAction::About, ""},
           separator,
           {"Services", MenuAction::Services, ""},
           separator,
           {"Hide " + app_name, MenuAction::Hide, "<Primary>h"},
           {"Hide Others", MenuAction::HideOthers, "<Primary><Alt>h"},
           {"Show All", MenuAction::ShowAll, ""},
           separator,
           {"Quit " + app_name, MenuAction::Quit, "<Primary>q"},
       }},
      {"File", {{"Close Window", MenuAction::CloseWindow, "<Primary>w"}}},
      {"Edit",
       {
           {"Undo", MenuAction::Undo, "<Primary>z"},
           {"Redo", MenuAction::Redo, "<Primary><Shift>z"},
           separator,
           {"Cut", MenuAction::Cut, "<Primary>x"},
           {"Copy", MenuAction::Copy, "<Primary>c"},
           {"Paste", MenuAction::Paste, "<Primary>v"},
           {"Select All", MenuAction::SelectAll, "<Primary>a"},
       }},
      {"View", {{"Toggle Full Screen", MenuAction::ToggleFullScreen, "F11"}}},
      {"Window",
       {
           {"Minimize", MenuAction::Minimize, "<Primary>m"},
           {"Zoom", MenuAction::Zoom, ""},
           separator,
           // The File menu's item already owns Ctrl+W.
           {"Close Window", MenuAction::CloseWindow, ""},
       }},
  };
}

}  // namespace shell
