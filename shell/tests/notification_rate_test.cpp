/*
 * Checks the limit on notifications with made-up times, so no test waits. Each offer passes a time
 * and gets a fate: shown, the first one dropped of a flood, or dropped silently. A
 * `NotificationRate` remembers earlier offers, so every case starts with a new one and its times
 * must rise.
 */
#include "notification_rate.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using shell::NotificationFate;
using std::chrono::milliseconds;
constexpr auto shown = NotificationFate::shown;
constexpr auto first = NotificationFate::dropped_first;
constexpr auto dropped = NotificationFate::dropped;

TEST(NotificationRate, AFewASecondReachTheDesktopAndDroppingIsToldOnce) {
  struct Case {
    const char* label;
    std::vector<long> at;  // milliseconds from the start
    std::vector<NotificationFate> fates;
  } cases[] = {
      {"one now and then", {0, 2000, 5000}, {shown, shown, shown}},
      {"a burst", {0, 1, 2, 3, 4, 5}, {shown, shown, shown, first, dropped, dropped}},
      {"a second later there is room again",
       {0, 1, 2, 3, 1000, 1001, 1002, 1003},
       {shown, shown, shown, first, shown, shown, shown, first}},
      {"the last second counts, not the calendar's", {0, 600, 900, 1100, 1200}, {shown, shown, shown, shown, first}},
      {"drops with room between them are one flood",
       {0, 1, 2, 3, 999, 1000, 1001, 1002, 1003},
       {shown, shown, shown, first, dropped, shown, shown, shown, dropped}},
      {"steady at the limit", {0, 340, 680, 1020, 1360, 1700}, {shown, shown, shown, shown, shown, shown}},
  };
  // The window slides: at 1100 the offer from 0 has left it, so 600 and 900 leave room for a
  // third, and 1200 finds it full. An offer exactly one second old no longer counts.
  for (const auto& c : cases) {
    shell::NotificationRate rate;
    const shell::NotificationRate::Time start{};
    for (std::size_t i = 0; i < c.at.size(); ++i) {
      EXPECT_EQ(rate.offer(start + milliseconds(c.at[i])), c.fates[i]) << c.label << ", notification " << i;
    }
  }
}

TEST(NotificationRate, AFloodOfTwentyThousandInNineSecondsShowsAFewASecond) {
  shell::NotificationRate rate;
  const shell::NotificationRate::Time start{};
  int shown_count = 0, told = 0;
  for (int i = 0; i < 20000; ++i) {
    const auto fate = rate.offer(start + std::chrono::microseconds(i * 450));
    shown_count += fate == shown ? 1 : 0;
    told += fate == first ? 1 : 0;
  }
  // The last offer comes at 19999 times 450 microseconds, just under nine seconds, so ten seconds'
  // worth is a bound with some room.
  EXPECT_LE(shown_count, 10 * shell::NotificationRate::per_second);
  EXPECT_EQ(told, 1);
}

}  // namespace
