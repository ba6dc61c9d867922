/*
 * Checks the state behind a site window's browser-like controls: which key presses act, how the
 * zoom and the find bar's counter move, and how a window's size and zoom are kept as text, read
 * back and fitted to a screen. These are calculations on plain values, so no window is opened.
 * Zoom steps and a kept zoom share the same upper end, 3.0.
 */
#include "site_window/browser_keys.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "site_window/window_state.hpp"

namespace {

using shell::BrowserKey;

TEST(BrowserKeys, TheKeysOfABrowserTab) {
  struct Case {
    // The flags after the key name are control, shift and alt, false when left out. An extra one
    // can cancel a match: control with `f` finds, but with shift or alt added it gives no key.
    shell::KeyPress press;
    std::optional<BrowserKey> key;
  } cases[] = {
      {{"f", true}, BrowserKey::Find},
      {{"plus", true, true}, BrowserKey::ZoomIn},
      {{"equal", true}, BrowserKey::ZoomIn},
      {{"KP_Add", true}, BrowserKey::ZoomIn},
      {{"minus", true}, BrowserKey::ZoomOut},
      {{"KP_Subtract", true}, BrowserKey::ZoomOut},
      {{"0", true}, BrowserKey::ZoomReset},
      {{"KP_0", true}, BrowserKey::ZoomReset},
      {{"p", true}, BrowserKey::Print},
      {{"F5"}, BrowserKey::Reload},
      {{"r", true}, BrowserKey::Reload},
      {{"F5", false, true}, BrowserKey::ReloadBypassingCache},
      {{"r", true, true}, BrowserKey::ReloadBypassingCache},
      {{"Left", false, false, true}, BrowserKey::Back},
      {{"Right", false, false, true}, BrowserKey::Forward},
      {{"f"}, std::nullopt},
      {{"f", true, true}, std::nullopt},
      {{"f", true, false, true}, std::nullopt},
      {{"Left"}, std::nullopt},
      {{"Left", true, false, true}, std::nullopt},
      {{"q", true}, std::nullopt},
      {{"F6"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::browser_key(c.press), c.key)
        << c.press.key << " control " << c.press.control << " shift " << c.press.shift << " alt " << c.press.alt;
  }
}

TEST(BrowserKeys, ZoomMovesAlongTheStepsAndStopsAtTheEnds) {
  EXPECT_DOUBLE_EQ(shell::zoom_step(1.0, true), 1.1);
  EXPECT_DOUBLE_EQ(shell::zoom_step(1.0, false), 0.9);
  EXPECT_DOUBLE_EQ(shell::zoom_step(3.0, true), 3.0);
  EXPECT_DOUBLE_EQ(shell::zoom_step(0.3, false), 0.3);
  // 1.05 lies between the steps 1.0 and 1.1, so a move goes to the nearest step in its direction
  // instead of adding a fixed amount.
  EXPECT_DOUBLE_EQ(shell::zoom_step(1.05, true), 1.1);
  EXPECT_DOUBLE_EQ(shell::zoom_step(1.05, false), 1.0);
  EXPECT_DOUBLE_EQ(shell::usable_zoom(9.0), 3.0);
  // Zero and negative zoom give 1.0, not the smallest step as clamping would; only too large a
  // zoom is clamped.
  EXPECT_DOUBLE_EQ(shell::usable_zoom(-1.0), 1.0);
  EXPECT_DOUBLE_EQ(shell::usable_zoom(0.0), 1.0);
}

TEST(BrowserKeys, TheFindBarSaysWhereItIs) {
  EXPECT_EQ(shell::find_status(3, 12, true), "3 of 12");
  // With no matches, the last argument decides between saying so and staying blank.
  EXPECT_EQ(shell::find_status(0, 0, true), "No matches");
  EXPECT_EQ(shell::find_status(0, 0, false), "");
}

TEST(BrowserKeys, TheFindBarsMatchFollowsTheEnginesAnswers) {
  // Each step is one thing that happens, then where the bar is.
  enum class Event { Start, Next, Previous, Found, NotFound, Counted };
  struct Step {
    Event event;
    unsigned count;  // of Found and Counted
    // What the bar must hold after the event. An index of 1 with a total of 0 is a match found
    // before its count is known.
    unsigned index, total;
    bool moved = true;  // of Next and Previous
  };
  // A count from `Counted` outranks the one that comes with `Found`: after 5 is counted, a found 3
  // leaves the bar at 1 of 5. Nor does `Found` put the index back to 1: after a step to 2 of 3 it
  // stays at 2.
  struct Case {
    const char* label;
    std::vector<Step> steps;
  } cases[] = {
      {"counted after the first match", {{Event::Found, 0, 1, 0}, {Event::Counted, 5, 1, 5}}},
      {"counted before the first match", {{Event::Counted, 5, 1, 5}, {Event::Found, 3, 1, 5}}},
      {"found with its own count", {{Event::Found, 4, 1, 4}}},
      {"next goes round",
       {{Event::Counted, 3, 1, 3}, {Event::Next, 0, 2, 3}, {Event::Next, 0, 3, 3}, {Event::Next, 0, 1, 3}}},
      {"previous goes round", {{Event::Counted, 3, 1, 3}, {Event::Previous, 0, 3, 3}, {Event::Previous, 0, 2, 3}}},
      {"the answer to next does not move it again",
       {{Event::Counted, 3, 1, 3}, {Event::Next, 0, 2, 3}, {Event::Found, 3, 2, 3}}},
      {"nothing to step through", {{Event::Next, 0, 0, 0, false}, {Event::Previous, 0, 0, 0, false}}},
      {"not found clears", {{Event::Counted, 3, 1, 3}, {Event::NotFound, 0, 0, 0}}},
      {"new text starts again", {{Event::Counted, 3, 1, 3}, {Event::Next, 0, 2, 3}, {Event::Start, 0, 0, 0}}},
      {"no matches counted", {{Event::Counted, 0, 0, 0}, {Event::Next, 0, 0, 0, false}}},
  };
  for (const auto& c : cases) {
    shell::FindMatches matches;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      // Events that return nothing leave this true, which matches the default of `Step::moved`, so
      // one comparison serves them all.
      bool moved = true;
      switch (step.event) {
        case Event::Start: matches.start(); break;
        case Event::Next: moved = matches.step(true); break;
        case Event::Previous: moved = matches.step(false); break;
        case Event::Found: matches.found(step.count); break;
        case Event::NotFound: matches.not_found(); break;
        case Event::Counted: matches.counted(step.count); break;
      }
      EXPECT_EQ(moved, step.moved) << c.label << ", step " << i;
      EXPECT_EQ(matches.index(), step.index) << c.label << ", step " << i;
      EXPECT_EQ(matches.count(), step.total) << c.label << ", step " << i;
    }
  }
}

TEST(WindowState, KeptStateReadsBackAndNonsenseIsBroughtIntoRange) {
  const shell::WindowState state{1200, 800, true, false, 1.25};
  auto again = shell::WindowState::read(state.write());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, state);

  struct Case {
    const char* label;
    const char* text;
    // Each number is limited by itself: width 3 becomes 200 and height 999999 becomes 16384. A
    // width without a height leaves both at 0, which means no size is kept.
    shell::WindowState state;
  } cases[] = {
      {"empty file", "", {}},
      {"tiny and huge sizes", "[window]\nwidth=3\nheight=999999\n", {200, 16384, false, false, 1.0}},
      {"half a size", "[window]\nwidth=800\n", {}},
      {"not numbers", "[window]\nwidth=wide\nheight=tall\nmaximized=yes\nzoom=big\n", {}},
      {"zoom out of range", "[window]\nzoom=40\n", {0, 0, false, false, 3.0}},
      {"other groups and keys", "[later]\nx=1\n[window]\nfullscreen=true\nshade=true\n", {0, 0, false, true, 1.0}},
  };
  for (const auto& c : cases) {
    auto read = shell::WindowState::read(c.text);
    ASSERT_TRUE(read) << c.label;
    EXPECT_EQ(*read, c.state) << c.label;
  }
  // Text that can't be parsed is an error, unlike the empty file above, which gives the defaults.
  EXPECT_FALSE(shell::WindowState::read("\x01\x02 garbage"));
}

TEST(WindowState, AKeptSizeFitsTheScreensWorkArea) {
  struct Case {
    const char* label;
    shell::WindowState kept;
    int area_width, area_height;
    // Each side is cut on its own, without keeping the proportions: 800 by 2000 in an area of 1366
    // by 738 becomes 800 by 738. An area of 0 by 0 cuts nothing.
    int width, height;
  } cases[] = {
      {"fits", {1200, 800, false, false, 1.0}, 1920, 1050, 1200, 800},
      {"too wide and too tall", {16384, 16384, false, false, 1.0}, 1920, 1050, 1920, 1050},
      {"too tall only", {800, 2000, true, false, 1.0}, 1366, 738, 800, 738},
      {"no size kept", {0, 0, false, false, 1.0}, 1920, 1050, 0, 0},
      {"no work area known", {16384, 16384, false, false, 1.0}, 0, 0, 16384, 16384},
  };
  for (const auto& c : cases) {
    const shell::WindowState fitted = c.kept.within(c.area_width, c.area_height);
    EXPECT_EQ(fitted.width, c.width) << c.label;
    EXPECT_EQ(fitted.height, c.height) << c.label;
    EXPECT_EQ(fitted.maximized, c.kept.maximized) << c.label;
  }
}

}  // namespace
