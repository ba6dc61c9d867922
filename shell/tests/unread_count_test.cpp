/*
 * Checks how unread_count finds a number in parentheses in a page title, and when it must leave
 * one alone.
 */
#include "unread_count.hpp"

#include <gtest/gtest.h>

namespace {

TEST(UnreadCount, TheUsualFormsOfACountInATitle) {
  // The number has to open the title, close it or stand before a separator, set off by spaces, so
  // "Version 2(3)" gives nothing. "99+" reads as 99 and "1,234" as 1234. No count is std::nullopt,
  // not 0, which is a count itself.
  struct Case {
    const char* title;
    std::optional<long> count;
  } cases[] = {
      {"(3) Inbox", 3},
      {"Inbox (3)", 3},
      {"Inbox (3) - Mail", 3},
      {"Inbox (12) \u2013 someone@example.com", 12},
      {"Chat (5) | Team", 5},
      {"(99+) Chat", 99},
      {"(1,234) Inbox", 1234},
      {"(0) Inbox", 0},
      {"(7)", 7},
      {"  (4) Inbox  ", 4},
      {"Inbox", std::nullopt},
      {"", std::nullopt},
      {"Meeting notes (2) draft", std::nullopt},
      {"(new) Inbox", std::nullopt},
      {"Inbox (3", std::nullopt},
      {"Inbox ()", std::nullopt},
      {"(3)Inbox", std::nullopt},
      {"Version 2(3)", std::nullopt},
      {"Inbox (9999999)", std::nullopt},
      {"Inbox (,5)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::unread_count(c.title), c.count) << c.title;
}

}  // namespace
