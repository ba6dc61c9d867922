/*
 * Builds the menus as plain lists, then trims them for each window. The full set comes first, with
 * Settings added to the application menu when asked for. Trimming works on a copy: it drops page
 * items where the window lacks browser keys, along with separators that this leaves stray. Only
 * items are removed, so the menus keep their number and order.
 */
#include "menu_model.hpp"

namespace shell {

namespace {

std::vector<Menu> all_menus(const std::string& package_name, const std::string& app_name, const MenuItem& separator) {
  // No keys for Hide and Minimize: a page's editor takes Ctrl+H and Ctrl+M
  // for itself, and with no dock to bring a hidden window back, a stray key
  // would seem to lose the whole program.
  return {
      {app_name,
       {
           {"About " + package_name, MenuAction::About, {}},
           separator,
           {"Services", MenuAction::Services, {}},
           separator,
           {"Hide " + app_name, MenuAction::Hide, {}},
           {"Hide Others", MenuAction::HideOthers, {}},
           {"Show All", MenuAction::ShowAll, {}},
           separator,
           {"Quit " + app_name, MenuAction::Quit, {"q", true}},
       }},
      {"File",
       {
           {"Print\u2026", MenuAction::Print, {"p", true}},
           separator,
           {"Close Window", MenuAction::CloseWindow, {"w", true}},
       }},
      {"Edit",
       {
           {"Undo", MenuAction::Undo, {"z", true}},
           {"Redo", MenuAction::Redo, {"z", true, true, false}},
           separator,
           {"Cut", MenuAction::Cut, {"x", true}},
           {"Copy", MenuAction::Copy, {"c", true}},
           {"Paste", MenuAction::Paste, {"v", true}},
           {"Select All", MenuAction::SelectAll, {"a", true}},
           separator,
           {"Find\u2026", MenuAction::Find, {"f", true}},
       }},
      {"View",
       {
           {"Reload", MenuAction::Reload, {"r", true}},
           separator,
           {"Zoom In", MenuAction::ZoomIn, {"plus", true}},
           {"Zoom Out", MenuAction::ZoomOut, {"minus", true}},
           {"Actual Size", MenuAction::ActualSize, {"0", true}},
           separator,
           {"Toggle Full Screen", MenuAction::ToggleFullScreen, {"F11"}},
       }},
      {"Window",
       {
           {"Minimize", MenuAction::Minimize, {}},
           {"Zoom", MenuAction::Zoom, {}},
           separator,
           // The File menu's item already owns Ctrl+W.
           {"Close Window", MenuAction::CloseWindow, {}},
       }},
  };
}

}  // namespace

std::vector<Menu> standard_menus(const std::string& package_name, const std::string& app_name, bool has_settings) {
  const MenuItem separator{"", MenuAction::Separator, {}};
  std::vector<Menu> menus = all_menus(package_name, app_name, separator);
  if (has_settings) {
    // The application menu starts with About and a separator, so position 2 lies just after that
    // separator. The inserted pair brings its own, giving About, separator, Settings, separator,
    // Services. A change to those first two items must change the position too.
    auto& first = menus.front().items;
    // Where desktops put it: after About, Ctrl+comma.
    first.insert(first.begin() + 2, {{"Settings\u2026", MenuAction::Settings, {"comma", true}}, separator});
  }
  return menus;
}

std::vector<MenuItem> status_icon_menu(const std::string& app_name) {
  // The same actions as in the application menu, but without keys.
  return {{"Show " + app_name, MenuAction::ShowAll, {}}, {"Quit " + app_name, MenuAction::Quit, {}}};
}

bool page_action(MenuAction action) {
  switch (action) {
    case MenuAction::Find:
    case MenuAction::Print:
    case MenuAction::Reload:
    case MenuAction::ZoomIn:
    case MenuAction::ZoomOut:
    case MenuAction::ActualSize: return true;
    // An action added to the enum counts as no page action until it is listed above, so windows
    // without browser keys would show it.
    default: return false;
  }
}

std::vector<Menu> menus_for_window(const std::vector<Menu>& menus, bool browser_keys) {
  std::vector<Menu> shown;
  for (const auto& menu : menus) {
    Menu kept{menu.title, {}};
    for (const auto& item : menu.items) {
      // Without browser keys the File menu loses Print, then the separator after it because
      // nothing has been kept before that, and only Close Window stays.
      if (!browser_keys && page_action(item.action)) continue;
      const bool separator = item.action == MenuAction::Separator;
      if (separator && (kept.items.empty() || kept.items.back().action == MenuAction::Separator)) continue;
      kept.items.push_back(item);
    }
    // One removal is enough, since the loop never keeps two separators in a row. The Edit menu
    // needs it when Find is dropped.
    if (!kept.items.empty() && kept.items.back().action == MenuAction::Separator) kept.items.pop_back();
    shown.push_back(std::move(kept));
  }
  return shown;
}

}  // namespace shell
