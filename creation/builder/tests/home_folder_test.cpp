/*
 * Checks that real_home_folder follows HOME when it holds text and otherwise takes the password
 * entry's directory, with a guard object putting the variable back at scope exit.
 */
#include "home_folder.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vellmark::builder {
namespace {

// Restores HOME whatever the test does to it.
class HomeVariable {
 public:
  HomeVariable() {
    // Copied at once, since a later setenv may invalidate the pointer getenv returned. An unset
    // HOME leaves saved_ empty.
    if (const char* home = std::getenv("HOME")) saved_ = home;
  }
  ~HomeVariable() {
    if (saved_)
      setenv("HOME", saved_->c_str(), 1);
    else
      unsetenv("HOME");
  }

 private:
  std::optional<std::string> saved_;
};

TEST(RealHomeFolder, PrefersHomeAndFallsBackToThePasswordEntry) {
  HomeVariable restore;
  setenv("HOME", "/some/where else", 1);
  EXPECT_EQ(real_home_folder(), std::filesystem::path("/some/where else"));

  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  // An empty HOME must count the same as an unset one.
  for (bool set_empty : {true, false}) {
    if (set_empty)
      setenv("HOME", "", 1);
    else
      unsetenv("HOME");
    EXPECT_EQ(real_home_folder(), std::filesystem::path(entry->pw_dir)) << "empty HOME: " << set_empty;
  }
}

}  // namespace
}  // namespace vellmark::builder
