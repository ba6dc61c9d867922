/*
 * Checks that check_names accepts a well-formed set of names and answers a malformed one with a
 * text that says which name is wrong. Each row copies one accepted set and changes at most one
 * name in it, so the expected error can only come from that name.
 */
#include "shell/shell_names.hpp"

#include <gtest/gtest.h>

namespace {

// Each name ends up in URL patterns or in script text, so one that is not of
// its kind must stop the program before any window exists.
TEST(ShellNames, EachNameMustBeOfItsKind) {
  // Has to pass check_names itself: the first row changes nothing and expects no error, and the
  // other rows rely on the untouched names being accepted.
  const shell::ShellNames good{"app", "app", "main", "APP"};
  struct Case {
    const char* label;
    // A plain function pointer, which a lambda converts to only as long as it captures nothing.
    // The new value is therefore written into each lambda.
    void (*change)(shell::ShellNames&);
    const char* error;  // "" for accepted
  };
  const Case cases[] = {
      {"plain names", [](shell::ShellNames&) {}, ""},
      {"scheme with digits and marks", [](shell::ShellNames& n) { n.scheme = "web+app-2.x"; }, ""},
      {"identifier with $ and _", [](shell::ShellNames& n) { n.page_api = "$app_2"; }, ""},
      {"prefix with digits", [](shell::ShellNames& n) { n.environment_prefix = "APP_2"; }, ""},
      {"empty scheme", [](shell::ShellNames& n) { n.scheme = ""; }, "invalid scheme name \"\""},
      {"upper-case scheme", [](shell::ShellNames& n) { n.scheme = "App"; }, "invalid scheme name \"App\""},
      {"scheme starting with a digit", [](shell::ShellNames& n) { n.scheme = "2app"; }, "invalid scheme name \"2app\""},
      {"scheme with a colon", [](shell::ShellNames& n) { n.scheme = "app:"; }, "invalid scheme name \"app:\""},
      {"quote in the page API", [](shell::ShellNames& n) { n.page_api = "a'b"; }, "invalid page API name \"a'b\""},
      {"dotted page API", [](shell::ShellNames& n) { n.page_api = "a.b"; }, "invalid page API name \"a.b\""},
      {"page API starting with a digit", [](shell::ShellNames& n) { n.page_api = "1a"; },
       "invalid page API name \"1a\""},
      {"no main window", [](shell::ShellNames& n) { n.main_window = ""; }, "no main window label"},
      {"lower-case prefix", [](shell::ShellNames& n) { n.environment_prefix = "app"; },
       "invalid environment prefix \"app\""},
      {"prefix with '='", [](shell::ShellNames& n) { n.environment_prefix = "A=B"; },
       "invalid environment prefix \"A=B\""},
  };
  for (const auto& c : cases) {
    shell::ShellNames names = good;
    c.change(names);
    const auto status = shell::check_names(names);
    // An accepted set has no error to read, so it is mapped to "" first. The full text is
    // compared, which makes the wording and the quoted name part of what callers can rely on.
    EXPECT_EQ(status ? "" : status.error(), c.error) << c.label;
  }
}

}  // namespace
