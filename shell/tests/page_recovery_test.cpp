/*
 * Checks the choice between loading a page again and stopping after its web process has ended.
 * Each case is a list of events played in order into a fresh `PageRecovery`, which remembers the
 * last real page and the recent ends. The third end within a minute stops the reloading until
 * `opened_afresh` is called. After the events the test compares the steps, the address to return
 * to and the stopped state; a last test covers the words of the notice.
 */
#include "page_recovery.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace {

using shell::PageEnd;
using shell::PageRecovery;
using Step = PageRecovery::Step;
using namespace std::chrono_literals;

// One thing that happens to a window, in order.
struct Shown {
  std::string address;
};
struct Ended {
  std::chrono::milliseconds at;  // since the window opened
};
// Stands for a deliberate new start, by Reload or by a page that the program opens. It clears the
// earlier ends and a stop.
struct Afresh {};
using Event = std::variant<Shown, Ended, Afresh>;

struct Case {
  const char* name;
  std::vector<Event> events;
  std::vector<Step> steps;  // one per Ended, in order
  std::string address;      // where a reload would go at the end
};

constexpr auto R = Step::Reload;
constexpr auto S = Step::ShowStopped;
const std::string start = "vellmark://localhost/index.html";
const std::string site = "http://127.0.0.1:8000/p";

// An end exactly 60 seconds old no longer counts. With ends at 0, 1 and 61 seconds, the last finds
// both others outside the minute and reloads; at 59.999 seconds both are still inside, so it is
// the third and stops. While stopped, the address is frozen, which keeps the notice's
// `about:blank` from replacing the site.
const Case cases[] = {
    {"no page shown yet: the start address", {Ended{0s}}, {R}, start},
    {"the last page shown", {Shown{site}, Shown{site + "/later"}, Ended{0s}}, {R}, site + "/later"},
    {"an empty address is no page", {Shown{site}, Shown{""}, Ended{0s}}, {R}, site},
    {"the third end within a minute stops", {Shown{site}, Ended{0s}, Ended{10s}, Ended{59s}}, {R, R, S}, site},
    {"ends a minute apart never stop",
     {Ended{0s}, Ended{60s}, Ended{120s}, Ended{180s}, Ended{240s}},
     {R, R, R, R, R},
     start},
    {"only ends in the last minute count", {Ended{0s}, Ended{50s}, Ended{100s}, Ended{105s}}, {R, R, R, S}, start},
    {"exactly a minute before is outside it", {Ended{0s}, Ended{1s}, Ended{61s}}, {R, R, R}, start},
    {"just under a minute is inside it", {Ended{0s}, Ended{1s}, Ended{60s - 1ms}}, {R, R, S}, start},
    {"the notice's own page is not one to come back to",
     {Shown{site}, Ended{0s}, Ended{1s}, Ended{2s}, Shown{"about:blank"}},
     {R, R, S},
     site},
    {"stopped stays stopped, even a long while after",
     {Ended{0s}, Ended{1s}, Ended{2s}, Ended{3s}, Ended{3600s}},
     {R, R, S, S, S},
     start},
    {"Reload starts the count again",
     {Shown{site}, Ended{0s}, Ended{1s}, Ended{2s}, Afresh{}, Ended{3s}, Ended{4s}, Ended{5s}},
     {R, R, S, R, R, S},
     site},
    {"after Reload, pages are followed again",
     {Ended{0s}, Ended{1s}, Ended{2s}, Afresh{}, Shown{site}, Ended{3s}},
     {R, R, S, R},
     site},
    {"a page the program opens forgets earlier ends",
     {Shown{site}, Ended{0s}, Ended{1s}, Afresh{}, Shown{site + "/b"}, Ended{2s}, Ended{3s}},
     {R, R, R, R},
     site + "/b"},
};

TEST(PageRecovery, DecidesBetweenReloadAndTheNotice) {
  // The times start well away from the clock's zero, so that a default time point could not pass
  // for a recent end.
  const auto opened = PageRecovery::Clock::time_point{} + 1000h;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageRecovery recovery(start);
    std::vector<Step> steps;
    for (const auto& event : c.events) {
      // An event holds one alternative, so just one of these three lines acts on it.
      if (auto* shown = std::get_if<Shown>(&event)) recovery.shown(shown->address);
      if (auto* ended = std::get_if<Ended>(&event)) steps.push_back(recovery.ended(opened + ended->at));
      if (std::holds_alternative<Afresh>(event)) recovery.opened_afresh();
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(recovery.address(), c.address);
    // This holds because no case has `Afresh` after its last end; one that did would need another
    // expectation.
    EXPECT_EQ(recovery.stopped(), !c.steps.empty() && c.steps.back() == S);
  }
}

TEST(PageEndNotice, NamesTheWindowTheReasonAndWhatHappensNext) {
  EXPECT_EQ(shell::page_end_notice("main", PageEnd::Crashed, R),
            "The web page process of window `main` ended: it crashed. Loading the page again.");
  EXPECT_EQ(shell::page_end_notice("preview", PageEnd::MemoryLimit, R),
            "The web page process of window `preview` ended: it exceeded the memory limit. Loading the page again.");
  EXPECT_EQ(shell::page_end_notice("main", PageEnd::Crashed, S),
            "The web page process of window `main` ended: it crashed. It ended too often to be loaded again on its "
            "own; the window waits for Reload.");
}

}  // namespace
