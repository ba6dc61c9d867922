/*
 * Checks the menus as data, without any window. `standard_menus` builds the full set from the
 * program's name and the window's title, and `menus_for_window` then drops the page items for
 * windows without a browser's keys and tidies the separators left behind. The tests flatten the
 * menus to lists of labels, so that a failure prints the whole menu; shortcuts and the two items
 * of the status icon are checked on their own.
 */
#include "menu_model.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using Labels = std::vector<std::string>;

// Turns each menu into one list: the title with a colon, then the labels, with `-` for a
// separator. The colon keeps a title apart from an item of the same text.
std::vector<Labels> labels(const std::vector<shell::Menu>& menus) {
  std::vector<Labels> out;
  for (const auto& menu : menus) {
    Labels items{menu.title + ":"};
    for (const auto& item : menu.items) items.push_back(item.action == shell::MenuAction::Separator ? "-" : item.label);
    out.push_back(items);
  }
  return out;
}

TEST(StandardMenus, ASiteWindowShowsEveryItemInOrder) {
  // The two names go to different items: About carries the first, while the menu's title, Hide and
  // Quit carry the second.
  const auto menus = shell::menus_for_window(shell::standard_menus("VellmarkApp", "My Site"), true);
  EXPECT_EQ(labels(menus),
            (std::vector<Labels>{
                {"My Site:", "About VellmarkApp", "-", "Services", "-", "Hide My Site", "Hide Others", "Show All", "-",
                 "Quit My Site"},
                {"File:", "Print\u2026", "-", "Close Window"},
                {"Edit:", "Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All", "-", "Find\u2026"},
                {"View:", "Reload", "-", "Zoom In", "Zoom Out", "Actual Size", "-", "Toggle Full Screen"},
                {"Window:", "Minimize", "Zoom", "-", "Close Window"},
            }));
}

TEST(StandardMenus, SettingsFollowAboutWhereThereAreAny) {
  const auto with = shell::standard_menus("VellmarkApp", "Mail", true);
  EXPECT_EQ(labels({with.front()}).front(),
            (Labels{"Mail:", "About VellmarkApp", "-", "Settings\u2026", "-", "Services", "-", "Hide Mail",
                    "Hide Others", "Show All", "-", "Quit Mail"}));
  // Index 2 is Settings, after About and a separator.
  EXPECT_EQ(with.front().items[2].shortcut.key, "comma");
  EXPECT_TRUE(with.front().items[2].shortcut.primary);
  // Without the third argument there are no settings, and the item must be gone, not merely moved.
  const auto without = shell::standard_menus("VellmarkApp", "Mail");
  for (const auto& item : without.front().items) EXPECT_NE(item.action, shell::MenuAction::Settings);
}

TEST(StandardMenus, TheStatusIconShowsTheProgramOrQuitsIt) {
  const auto items = shell::status_icon_menu("Mail");
  ASSERT_EQ(items.size(), 2U);
  EXPECT_EQ(items[0].label, "Show Mail");
  EXPECT_EQ(items[0].action, shell::MenuAction::ShowAll);
  EXPECT_EQ(items[1].label, "Quit Mail");
  EXPECT_EQ(items[1].action, shell::MenuAction::Quit);
}

TEST(StandardMenus, AWindowWithoutABrowsersKeysLeavesThePageItemsAndTheirSeparatorsOut) {
  // Print, Find, Reload and the zoom items go. File then begins with Close Window and Edit ends
  // with Select All, because the separators beside the dropped items go with them.
  const auto menus = shell::menus_for_window(shell::standard_menus("Vellmark", "Vellmark"), false);
  EXPECT_EQ(labels(menus), (std::vector<Labels>{
                               {"Vellmark:", "About Vellmark", "-", "Services", "-", "Hide Vellmark", "Hide Others",
                                "Show All", "-", "Quit Vellmark"},
                               {"File:", "Close Window"},
                               {"Edit:", "Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"},
                               {"View:", "Toggle Full Screen"},
                               {"Window:", "Minimize", "Zoom", "-", "Close Window"},
                           }));
}

TEST(StandardMenus, SeparatorsNeverLeadTrailOrDouble) {
  using shell::MenuAction;
  const shell::MenuItem bar{"", MenuAction::Separator, {}};
  const shell::MenuItem find{"Find", MenuAction::Find, {}};
  const shell::MenuItem quit{"Quit", MenuAction::Quit, {}};
  const shell::MenuItem cut{"Cut", MenuAction::Cut, {}};
  const std::vector<shell::Menu> menus{
      {"a", {bar, quit, bar, find, bar, cut, bar}},
      {"b", {find, bar, find}},
  };
  // Dropping Find from the first menu leaves separator, Quit, two separators, Cut, separator; the
  // outer ones go and the double becomes one. The second menu loses everything but stays in the
  // list with its title.
  EXPECT_EQ(labels(shell::menus_for_window(menus, false)), (std::vector<Labels>{{"a:", "Quit", "-", "Cut"}, {"b:"}}));
  // With the page items kept, separators at the start and end are still removed, so the tidying
  // does not depend on something having been dropped.
  EXPECT_EQ(labels(shell::menus_for_window(menus, true)),
            (std::vector<Labels>{{"a:", "Quit", "-", "Find", "-", "Cut"}, {"b:", "Find", "-", "Find"}}));
}

TEST(StandardMenus, NoShortcutIsTakenTwiceAndNoneHidesOrMinimises) {
  std::set<shell::Shortcut> seen;
  for (const auto& menu : shell::standard_menus("Vellmark", "Vellmark")) {
    for (const auto& item : menu.items) {
      if (item.action == shell::MenuAction::Hide || item.action == shell::MenuAction::HideOthers ||
          item.action == shell::MenuAction::Minimize) {
        EXPECT_TRUE(item.shortcut.key.empty()) << item.label;
      }
      // Items without a key are passed over, since their equal empty shortcuts would otherwise
      // count as taken twice.
      if (item.shortcut.key.empty()) continue;
      EXPECT_TRUE(seen.insert(item.shortcut).second) << item.label << " " << item.shortcut.key;
    }
  }
  // Menus without any shortcuts would pass the loop above, so the expected ones are looked up too.
  // Close Window stands in both File and Window, and uniqueness means that no more than one of
  // them can carry the shortcut.
  for (const shell::Shortcut& expected : std::vector<shell::Shortcut>{{"q", true},
                                                                      {"w", true},
                                                                      {"z", true, true, false},
                                                                      {"F11"},
                                                                      {"f", true},
                                                                      {"p", true},
                                                                      {"r", true},
                                                                      {"plus", true},
                                                                      {"minus", true},
                                                                      {"0", true}}) {
    EXPECT_TRUE(seen.count(expected)) << expected.key;
  }
}

}  // namespace
