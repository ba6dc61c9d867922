/*
 * Checks two decisions about windows: when one that a page opened is shown, kept waiting or
 * closed, and which window takes over running downloads when theirs goes away. Both are worked out
 * from plain values, with no real windows or clocks, so waiting is tested by setting how long the
 * window has been held.
 */
#include "download_windows.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using shell::PopupProgress;
using shell::PopupShowing;

PopupProgress ready_for(std::chrono::milliseconds held, bool loading = false) {
  PopupProgress progress;
  // Without this even a page that has arrived leaves the window waiting, as the first case shows.
  progress.ready = true;
  progress.held = held;
  progress.loading = loading;
  return progress;
}

TEST(PopupShowing, AWindowGoesOnScreenOnlyOnceItHasSomethingToShow) {
  // Takes the progress by value and sets one flag through a pointer to member, so the base it
  // starts from is not changed.
  auto with = [](PopupProgress progress, bool PopupProgress::*part) {
    progress.*part = true;
    return progress;
  };
  // Two limits apply. Without a navigation the window shows once `popup_wait_idle` has passed;
  // with one under way it waits on until `popup_wait_longest`. A page or a failed load shows it at
  // once.
  struct Case {
    const char* label;
    PopupProgress progress;
    PopupShowing showing;
  } cases[] = {
      {"not ready yet, whatever came", with(PopupProgress{}, &PopupProgress::page_shown), PopupShowing::Wait},
      {"ready, its navigation not yet answered", ready_for(0ms, true), PopupShowing::Wait},
      {"a page arrived", with(ready_for(0ms, true), &PopupProgress::page_shown), PopupShowing::Show},
      {"its navigation failed", with(ready_for(0ms), &PopupProgress::load_failed), PopupShowing::Show},
      {"blank, nothing asked for yet", ready_for(100ms), PopupShowing::Wait},
      {"blank and left so: the page writes into it", ready_for(shell::popup_wait_idle), PopupShowing::Show},
      {"a navigation under way past the idle wait", ready_for(shell::popup_wait_idle, true), PopupShowing::Wait},
      {"a slow site", ready_for(shell::popup_wait_longest, true), PopupShowing::Show},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::popup_showing(c.progress), c.showing) << c.label;
}

TEST(PopupShowing, AFirstNavigationThatBecameADownloadClosesTheWindowShownOrNot) {
  // Covers not ready, still waiting and past the longest wait, since the download must close the
  // window in all three.
  for (auto progress : {PopupProgress{}, ready_for(10ms, true), ready_for(shell::popup_wait_longest + 1s)}) {
    progress.became_download = true;
    EXPECT_EQ(shell::popup_showing(progress), PopupShowing::Close) << progress.held.count();
    // A download from a page it already shows leaves the window as it is.
    progress.page_shown = true;
    EXPECT_NE(shell::popup_showing(progress), PopupShowing::Close) << progress.held.count();
  }
}

TEST(DownloadHeir, RunningDownloadsGoToAWindowThatStays) {
  using W = shell::WindowPlace;
  struct Case {
    const char* label;
    // Each window gives its name, its opener's name (empty for none) and whether it is closing.
    std::vector<W> windows;
    std::string going;
    // The opener is preferred, then the main window, then the first in the list that stays. A
    // window does not stay if its openers lead to one that is going or closing: `main-1-2` leads
    // through `main-1` to `main`. Empty means no heir.
    std::string heir;
  } cases[] = {
      {"a pop-up's go to its opener",
       {{"main", "", false}, {"other", "", false}, {"other-1", "other", false}},
       "other-1",
       "other"},
      {"an opener already closing: the main window",
       {{"main", "", false}, {"other", "", true}, {"other-1", "other", false}},
       "other-1",
       "main"},
      {"the main window's: the first that stays",
       {{"main", "", false}, {"main-1", "main", false}, {"b", "", false}},
       "main",
       "b"},
      {"not to a pop-up that closes with it, nor to theirs",
       {{"main", "", false}, {"main-1", "main", false}, {"main-1-2", "main-1", false}},
       "main",
       ""},
      {"a pop-up of another window stays", {{"main", "", false}, {"b-1", "b", false}, {"b", "", false}}, "main", "b-1"},
      {"nor to one whose opener is closing", {{"main", "", false}, {"b-1", "b", false}, {"b", "", true}}, "main", ""},
      {"a window of its own: the main one", {{"b", "", false}, {"main", "", false}, {"c", "", false}}, "c", "main"},
      {"the last window", {{"main", "", false}}, "main", ""},
      {"every other one closing", {{"main", "", false}, {"b", "", true}}, "main", ""},
      {"openers in a loop end the search", {{"a", "b", false}, {"b", "a", false}, {"main", "", false}}, "a", "main"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::download_heir(c.windows, c.going, "main"), c.heir) << c.label;
}

}  // namespace
