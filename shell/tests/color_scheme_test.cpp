/*
 * Sets the three sources of the dark or light choice against each other. The app's own setting
 * wins; on `System` the desktop's value decides if it is 1 (dark) or 2 (light), while 0, an
 * unknown 7 or no value leaves it to the toolkit.
 */
#include "color_scheme.hpp"

#include <gtest/gtest.h>

namespace {

using shell::Appearance;

TEST(ColorScheme, TheAppsChoiceThenTheDesktopsThenTheToolkits) {
  const struct {
    Appearance chosen;
    std::optional<std::uint32_t> desktop;
    bool toolkit;
    bool dark;
  } cases[] = {
      {Appearance::Dark, 2u, false, true},
      {Appearance::Light, 1u, true, false},
      {Appearance::System, 1u, false, true},
      {Appearance::System, 2u, true, false},
      {Appearance::System, 0u, true, true},
      {Appearance::System, 0u, false, false},
      {Appearance::System, 7u, true, true},
      {Appearance::System, std::nullopt, true, true},
      {Appearance::System, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    // In the message, -1 stands for a desktop that gave no value.
    EXPECT_EQ(shell::windows_are_dark(c.chosen, c.desktop, c.toolkit), c.dark)
        << static_cast<int>(c.chosen) << " " << (c.desktop ? static_cast<int>(*c.desktop) : -1) << " " << c.toolkit;
  }
}

}  // namespace
