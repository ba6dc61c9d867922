#include "user_actions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell::UserActions;

// One thing that happens, at a time in milliseconds: a press with its event
// time, or a window the engine calls the user's, with whether it opens.
struct Step {
  enum Kind { press, window } kind;
  long at;
  std::uint32_t time = 0;
  bool let_through = false;
};

Step press(long at, std::uint32_t time) { return {Step::press, at, time}; }
Step window(long at, bool let_through) { return {Step::window, at, 0, let_through}; }

TEST(UserActions, EachPressLetsThroughOneWindow) {
  struct Case {
    const char* label;
    std::vector<Step> steps;
  } cases[] = {
      {"a click's handler opening a thousand windows",
       {press(0, 10), window(5, true), window(5, false), window(6, false), window(900, false)}},
      {"a burst longer than the gap stays one",
       {press(0, 10), window(5, true), window(800, false), window(1600, false)}},
      {"each click its window", {press(0, 10), window(5, true), press(200, 20), window(205, true), window(206, false)}},
      {"a key the page declined comes back with its time",
       {press(0, 10), press(1, 10), window(5, true), window(6, false)}},
      {"presses without a time each count", {press(0, 0), window(5, true), press(10, 0), window(15, true)}},
      {"presses unspent do not pile up", {press(0, 10), press(1, 20), press(2, 30), window(5, true), window(6, false)}},
      // Clicks the window never saw: one request after a quiet gap.
      {"unseen clicks", {window(0, true), window(1, false), window(1500, true)}},
  };
  for (const auto& c : cases) {
    UserActions actions;
    const UserActions::Time start{};
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      if (step.kind == Step::press) {
        actions.pressed(step.time);
        continue;
      }
      EXPECT_EQ(actions.take_window(start + std::chrono::milliseconds(step.at)), step.let_through)
          << c.label << ", step " << i;
    }
  }
}

}  // namespace
