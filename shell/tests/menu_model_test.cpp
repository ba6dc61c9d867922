#include "shell/menu_model.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

std::vector<std::string> labels(const shell::Menu& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu.items) out.push_back(item.action == shell::MenuAction::Separator ? "-" : item.label);
  return out;
}

TEST(StandardMenus, MenusAndItemsInOrder) {
  auto menus = shell::standard_menus("VellmarkApp", "My Site");
  ASSERT_EQ(menus.size(), 5u);
  EXPECT_EQ(menus[0].title, "VellmarkApp");
  EXPECT_EQ(labels(menus[0]), (std::vector<std::string>{"About VellmarkApp", "-", "Services", "-", "Hide My Site",
                                                        "Hide Others", "Show All", "-", "Quit My Site"}));
  EXPECT_EQ(menus[1].title, "File");
  EXPECT_EQ(labels(menus[1]), (std::vector<std::string>{"Close Window"}));
  EXPECT_EQ(menus[2].title, "Edit");
  EXPECT_EQ(labels(menus[2]), (std::vector<std::string>{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"}));
  EXPECT_EQ(menus[3].title, "View");
  EXPECT_EQ(labels(menus[3]), (std::vector<std::string>{"Toggle Full Screen"}));
  EXPECT_EQ(menus[4].title, "Window");
  EXPECT_EQ(labels(menus[4]), (std::vector<std::string>{"Minimize", "Zoom", "-", "Close Window"}));
}

TEST(StandardMenus, NoShortcutIsTakenTwice) {
  std::set<shell::Shortcut> seen;
  for (const auto& menu : shell::standard_menus("Vellmark", "Vellmark")) {
    for (const auto& item : menu.items) {
      if (item.shortcut.key.empty()) continue;
      EXPECT_TRUE(seen.insert(item.shortcut).second) << item.label << " " << item.shortcut.key;
    }
  }
  EXPECT_TRUE(seen.count({"q", true}));
  EXPECT_TRUE(seen.count({"w", true}));
  EXPECT_TRUE(seen.count({"z", true, true, false})) << "Redo";
  EXPECT_TRUE(seen.count({"h", true, false, true})) << "Hide Others";
  EXPECT_TRUE(seen.count({"F11"}));
}

}  // namespace
