#include "shell/menu_model.hpp"

namespace shell {

std::vector<Menu> standard_menus(const std::string& package_name, const std::string& app_name) {
  const MenuItem separator{"", MenuAction::Separator, {}};
  return {
      {package_name,
       {
           {"About " + package_name, MenuAction::About, {}},
           separator,
           {"Services", MenuAction::Services, {}},
           separator,
           {"Hide " + app_name, MenuAction::Hide, {"h", true}},
           {"Hide Others", MenuAction::HideOthers, {"h", true, false, true}},
           {"Show All", MenuAction::ShowAll, {}},
           separator,
           {"Quit " + app_name, MenuAction::Quit, {"q", true}},
       }},
      {"File", {{"Close Window", MenuAction::CloseWindow, {"w", true}}}},
      {"Edit",
       {
           {"Undo", MenuAction::Undo, {"z", true}},
           {"Redo", MenuAction::Redo, {"z", true, true, false}},
           separator,
           {"Cut", MenuAction::Cut, {"x", true}},
           {"Copy", MenuAction::Copy, {"c", true}},
           {"Paste", MenuAction::Paste, {"v", true}},
           {"Select All", MenuAction::SelectAll, {"a", true}},
       }},
      {"View", {{"Toggle Full Screen", MenuAction::ToggleFullScreen, {"F11"}}}},
      {"Window",
       {
           {"Minimize", MenuAction::Minimize, {"m", true}},
           {"Zoom", MenuAction::Zoom, {}},
           separator,
           // The File menu's item already owns Ctrl+W.
           {"Close Window", MenuAction::CloseWindow, {}},
       }},
  };
}

}  // namespace shell
