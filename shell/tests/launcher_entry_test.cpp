/*
 * Checks the desktop address and object path built from a program's id. The table covers dots, a
 * hyphen and an underscore: dots and hyphens become slashes in the path, the underscore stays, and
 * the address keeps the id as it is.
 */
#include "launcher_entry.hpp"

#include <gtest/gtest.h>

namespace {

TEST(LauncherEntry, TheIdNamesTheEntryAndTheObjectPath) {
  struct Case {
    const char* id;
    const char* address;
    const char* object_path;
  } cases[] = {
      {"com.example.Mail", "application://com.example.Mail.desktop", "/com/example/Mail"},
      {"app.vellmark.web-mail", "application://app.vellmark.web-mail.desktop", "/app/vellmark/web/mail"},
      {"org.test.under_score", "application://org.test.under_score.desktop", "/org/test/under_score"},
  };
  for (const auto& c : cases) {
    const shell::LauncherEntry entry = shell::launcher_entry(c.id);
    EXPECT_EQ(entry.address, c.address) << c.id;
    EXPECT_EQ(entry.object_path, c.object_path) << c.id;
  }
}

}  // namespace
