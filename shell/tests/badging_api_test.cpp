/*
 * Checks how the text a page posts becomes a dock badge. Numbers from zero up lose their fraction
 * (7.9 gives 7) and are capped at the largest count, and `true` gives a plain mark.
 */
#include "badging_api.hpp"

#include <gtest/gtest.h>

namespace {

using shell::DockBadge;

TEST(BadgingApi, ReadsWhatThePagePosts) {
  struct Case {
    const char* message;
    // Zero gives an empty badge, which is an answer; `nullopt` means the message is refused, as
    // `-0.5` is.
    std::optional<DockBadge> badge;
  } cases[] = {
      {"7", DockBadge::of_count(7)},
      {"7.9", DockBadge::of_count(7)},
      {"0", DockBadge{}},
      {"true", DockBadge::mark()},
      {"1e300", DockBadge::of_count(shell::largest_badge_count)},
      {"18446744073709551615", DockBadge::of_count(shell::largest_badge_count)},
      {"-1", std::nullopt},
      {"-0.5", std::nullopt},
      {"false", std::nullopt},
      {"null", std::nullopt},
      {"\"7\"", std::nullopt},
      {"[7]", std::nullopt},
      {"{\"count\": 7}", std::nullopt},
      {"7 8", std::nullopt},
      {"", std::nullopt},
      {"NaN", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::read_badge_message(c.message), c.badge) << c.message;
}

}  // namespace
