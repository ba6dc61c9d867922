/*
 * Checks, by a table of path texts, when enclosing_bundle finds the .app folder around an
 * executable and when it answers nothing.
 */
#include "common/bundle_layout.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vellmark::bundle::enclosing_bundle;

TEST(BundleLayout, EnclosingBundleOnlyWhereABundleKeepsItsPrograms) {
  // An empty `program` accepts whichever executable name is there; a given one must match. Folder
  // names are compared exactly: `contents` in small letters is refused, and so is a folder called
  // just `.app`.
  const struct {
    const char* executable;
    const char* program;
    std::optional<std::string> bundle;
  } cases[] = {
      {"/home/u/Downloads/Mail.app/Contents/MacOS/VellmarkApp", "VellmarkApp", "/home/u/Downloads/Mail.app"},
      {"/home/u/Downloads/Mail.app/Contents/MacOS/VellmarkApp", "", "/home/u/Downloads/Mail.app"},
      {"/opt/Vellmark.app/Contents/MacOS/Vellmark", "", "/opt/Vellmark.app"},
      {"Mail.app/Contents/MacOS/VellmarkApp", "VellmarkApp", "Mail.app"},
      {"/home/u/Mail.app/Contents/MacOS/Other", "VellmarkApp", std::nullopt},
      {"/home/u/Mail/Contents/MacOS/VellmarkApp", "", std::nullopt},
      {"/home/u/.app/Contents/MacOS/VellmarkApp", "", std::nullopt},
      {"/home/u/Mail.app/Contents/Helpers/VellmarkApp", "", std::nullopt},
      {"/home/u/Mail.app/contents/MacOS/VellmarkApp", "", std::nullopt},
      {"/usr/bin/VellmarkApp", "", std::nullopt},
      {"VellmarkApp", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto found = enclosing_bundle(c.executable, c.program);
    // Both sides become optional strings, so finding nothing compares equal to nullopt.
    EXPECT_EQ(found ? std::optional(found->string()) : std::nullopt, c.bundle) << c.executable;
  }
}

}  // namespace
