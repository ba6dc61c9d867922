/*
 * Tests when a dock is told a new badge. UnreadSchedule takes in page loads, title counts and
 * badges set by the site; next_due says when there is something to tell, and take_due hands it
 * over and remembers it as told. The helper run plays a list of steps against a made-up clock and
 * records each badge with its time, so no test waits in real time. Steps must be listed in the
 * order of their times.
 */
#include "unread_schedule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell::DockBadge;
using shell::TitleTaken;
using shell::UnreadSchedule;
using std::chrono::milliseconds;

// One thing that happens to the page, at a time in milliseconds from the start.
struct Step {
  enum Kind { loading, loaded, title, badge, until } kind;
  long at;
  // Read for title steps only, where std::nullopt is a title without a count.
  std::optional<long> count = std::nullopt;  // a title's count
  DockBadge set = {};                        // a badge the site sets
};

Step loading(long at) { return {Step::loading, at}; }
Step loaded(long at) { return {Step::loaded, at}; }
Step title(long at, std::optional<long> count) { return {Step::title, at, count}; }
Step badge(long at, DockBadge set) { return {Step::badge, at, std::nullopt, set}; }
// Lets the clock run to `at` with nothing happening.
Step until(long at) { return {Step::until, at}; }

DockBadge count(long n) { return DockBadge::of_count(n); }
// The badge that shows nothing. Telling it to a dock clears what was there.
const DockBadge none{};

struct Told {
  long at;
  DockBadge badge;
  friend bool operator==(const Told&, const Told&) = default;
};

std::ostream& operator<<(std::ostream& out, const Told& told) {
  // Indexed by the value of the badge's kind, so the words must stay in the order of that enum.
  // GoogleTest uses this operator to print a mismatch.
  const char* kinds[] = {"none", "count", "mark"};
  return out << "{" << told.at << " ms: " << kinds[static_cast<int>(told.badge.kind)] << " " << told.badge.count << "}";
}

// Runs the steps as the program's timer would: whatever falls due before a
// step is told at the time it falls due.
std::vector<Told> run(const std::vector<Step>& steps) {
  // An hour past the clock's epoch, so that step time 0 does not coincide with a default time
  // value.
  const UnreadSchedule::Time start{std::chrono::hours(1)};
  auto time = [&](long at) { return start + milliseconds(at); };
  UnreadSchedule schedule;
  std::vector<Told> told;
  long now = 0;
  auto tell_until = [&](long at) {
    while (auto due = schedule.next_due()) {
      // A due time may already lie behind the last step. It is then told at the time of that step,
      // because the clock cannot run backwards.
      const auto when = std::max(*due, time(now));
      if (when > time(at)) break;
      if (auto badge = schedule.take_due(when)) {
        told.push_back({static_cast<long>((when - start) / milliseconds(1)), *badge});
      } else if (schedule.next_due() == due) {
        // Nothing was told and the due time did not move, so asking again would give the same
        // result for ever.
        break;
      }
    }
    // Asks once more at the step's own time, for whatever the loop left untold. If the loop has
    // already told it, take_due has nothing to give and no second entry appears.
    if (auto badge = schedule.take_due(time(at))) told.push_back({at, *badge});
  };
  for (const Step& step : steps) {
    // Told before the step acts, so the old state decides what falls due on the way. In the row
    // with steps at 3999 and 10000, the clearing is recorded at 4000 and not at 10000.
    tell_until(step.at);
    switch (step.kind) {
      case Step::loading: schedule.load_started(); break;
      case Step::loaded: schedule.load_finished(time(step.at)); break;
      // The cast drops the answer on purpose; what title_changed returns has a test of its own.
      case Step::title: static_cast<void>(schedule.title_changed(step.count, time(step.at))); break;
      case Step::badge: schedule.badge_set(step.set); break;
      case Step::until: break;
    }
    // Moved on before the second call, so that what this step makes due is recorded at the step's
    // time and not at the previous one.
    now = step.at;
    tell_until(step.at);
  }
  return told;
}

TEST(UnreadSchedule, WhatDocksAreToldAndWhen) {
  // A title without a count clears the badge only after standing for 3000 ms. Set at 1000 it
  // clears at 4000, and a second such title at 2000 does not restart the wait. If the page is
  // still loading, the wait runs from the end of the load: loaded at 2500, cleared at 5500. A
  // count of 0 is a real answer and clears at once.
  struct Case {
    const char* name;
    // Two tellings are at least 250 ms apart. After 1 is told at 0, the titles 2, 3 and 4 only
    // replace each other, and 4 is told at 250. If the count returns to 1 within the gap, it
    // equals what was told last and nothing follows.
    std::vector<Step> steps;
    // Once the site has set a badge, titles no longer count, not even after a reload or after the
    // site cleared its badge: the title with 9 at 2000 tells nothing. Such a badge does not wait
    // for the page to load, but it keeps the 250 ms gap.
    std::vector<Told> told;
  } cases[] = {
      {"a count from a loaded page is told at once",
       {loaded(100), title(200, 3), title(1000, 5)},
       {{200, count(3)}, {1000, count(5)}}},
      {"a count in the title while the first page loads waits for the load",
       {title(50, 3), until(900), loaded(1000)},
       {{1000, count(3)}}},
      {"a reload empties the title and brings the same count back: nothing is told again",
       {loaded(0), title(10, 3), loading(5000), title(5010, std::nullopt), title(5400, 3), loaded(5500), until(20000)},
       {{10, count(3)}}},
      {"a reload that ends on another count tells that one once loaded",
       {loaded(0), title(10, 3), loading(5000), title(5010, std::nullopt), title(5400, 4), until(5450), loaded(5500)},
       {{10, count(3)}, {5500, count(4)}}},
      {"a title without a count clears only once it has stood",
       {loaded(0), title(10, 3), title(1000, std::nullopt), until(3999), until(10000)},
       {{10, count(3)}, {4000, none}}},
      {"a count back before the hold ends: nothing cleared",
       {loaded(0), title(10, 3), title(1000, std::nullopt), title(3900, 3), until(10000)},
       {{10, count(3)}}},
      {"two countless pages in a row are one stretch",
       {loaded(0), title(10, 3), title(1000, std::nullopt), title(2000, std::nullopt), until(10000)},
       {{10, count(3)}, {4000, none}}},
      {"a countless page that loaded is measured from its load",
       {loaded(0), title(10, 3), loading(1000), title(1010, std::nullopt), loaded(2500), until(5499), until(9000)},
       {{10, count(3)}, {5500, none}}},
      {"a page that never shows a count tells nothing", {title(0, std::nullopt), loaded(100), until(10000)}, {}},
      {"a count of 0 in the title clears at once",
       {loaded(0), title(10, 3), title(1000, 0)},
       {{10, count(3)}, {1000, none}}},
      {"counts that come faster than the gap are told as the last one, once the gap is over",
       {loaded(0), title(0, 1), title(10, 2), title(20, 3), title(100, 4), until(1000)},
       {{0, count(1)}, {250, count(4)}}},
      {"a count that changes and changes back within the gap is not told at all",
       {loaded(0), title(0, 1), title(10, 2), title(20, 1), until(1000)},
       {{0, count(1)}}},
      {"the site's badge is told and later titles do not change it",
       {loaded(0), title(10, 3), badge(1000, count(7)), title(2000, 2), title(3000, std::nullopt), loading(4000),
        loaded(4100), until(20000)},
       {{10, count(3)}, {1000, count(7)}}},
      {"the site's badge counts before its page has loaded", {badge(10, count(7))}, {{10, count(7)}}},
      {"the site clears its badge",
       {loaded(0), badge(10, count(7)), badge(1000, none), title(2000, 9)},
       {{10, count(7)}, {1000, none}}},
      {"a mark without a number",
       {loaded(0), badge(10, DockBadge::mark()), badge(1000, count(2))},
       {{10, DockBadge::mark()}, {1000, count(2)}}},
      {"the site's badge calls keep the gap too",
       {loaded(0), badge(0, count(1)), badge(1, count(2)), badge(2, count(3)), until(1000)},
       {{0, count(1)}, {250, count(3)}}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.steps), c.told) << c.name;
}

TEST(UnreadSchedule, SaysWhatBecameOfATitle) {
  const UnreadSchedule::Time start{std::chrono::hours(1)};
  // One schedule goes through all the answers, so the order matters: a title is counted only after
  // load_finished, and badge_set comes last because from then on titles are ignored.
  UnreadSchedule schedule;
  EXPECT_EQ(schedule.title_changed(3, start), TitleTaken::waits_for_load);
  schedule.load_finished(start);
  EXPECT_EQ(schedule.title_changed(4, start), TitleTaken::counted);
  EXPECT_EQ(schedule.title_changed(std::nullopt, start), TitleTaken::held);
  schedule.badge_set(DockBadge::of_count(1));
  EXPECT_EQ(schedule.title_changed(5, start), TitleTaken::site_badge);
}

TEST(UnreadSchedule, AnswersWhatWasToldLast) {
  const UnreadSchedule::Time start{std::chrono::hours(1)};
  UnreadSchedule schedule;
  EXPECT_EQ(schedule.told(), none);
  schedule.load_finished(start);
  static_cast<void>(schedule.title_changed(5, start));
  // Wanted but not yet told: a dock that asks hears what it was told.
  EXPECT_EQ(schedule.told(), none);
  // It is take_due that changes what told() answers, not title_changed.
  ASSERT_EQ(schedule.take_due(start), count(5));
  EXPECT_EQ(schedule.told(), count(5));
  // What is wanted now equals what was told, so no timer is needed.
  EXPECT_EQ(schedule.next_due(), std::nullopt);
}

TEST(DockBadge, CountsShowAboveZeroAndAreCut) {
  // No count, zero and negative numbers all become the empty badge, so a dock never shows "0".
  EXPECT_EQ(DockBadge::of_count(std::nullopt), none);
  EXPECT_EQ(DockBadge::of_count(0), none);
  EXPECT_EQ(DockBadge::of_count(-4), none);
  EXPECT_EQ(DockBadge::of_count(12).count, 12);
  // Larger numbers are cut to the limit and not refused; the status label below shows it as
  // 999999.
  EXPECT_EQ(DockBadge::of_count(5000000).count, shell::largest_badge_count);
}

TEST(DockBadge, AStatusIconShowsTheNumberOrADot) {
  EXPECT_EQ(shell::status_label(none), "");
  EXPECT_EQ(shell::status_label(count(7)), "7");
  EXPECT_EQ(shell::status_label(DockBadge::of_count(5000000)), "999999");
  // A mark has no number to show, so the label is a bullet, which keeps it distinct from the empty
  // label of no badge.
  EXPECT_EQ(shell::status_label(DockBadge::mark()), "\u2022");
}

}  // namespace
