/*
 * Checks how the per-user data and cache folders are chosen. The table test passes values straight
 * to xdg_dirs, so it does not touch the real environment; the second test sets the process
 * variables through ScopedEnv, which restores them when it goes out of scope. The last one checks
 * that the folder for an app id stays directly below the apps folder, even for ids made of dots or
 * slashes.
 */
#include "desktop/xdg_dirs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vellmark::desktop {
namespace {

namespace fs = std::filesystem;

TEST(XdgDirs, UsesAbsoluteVariablesAndOtherwiseHome) {
  const struct {
    const char* name;
    const char* home;
    const char* data;
    const char* cache;
    std::optional<std::pair<fs::path, fs::path>> dirs;
  } cases[] = {
      {"defaults", "/home/u", nullptr, nullptr, std::pair{"/home/u/.local/share", "/home/u/.cache"}},
      {"both set", "/home/u", "/d", "/c", std::pair{"/d", "/c"}},
      {"empty means unset", "/home/u", "", "", std::pair{"/home/u/.local/share", "/home/u/.cache"}},
      {"relative is ignored", "/home/u", "d", "./c", std::pair{"/home/u/.local/share", "/home/u/.cache"}},
      {"one of each", "/home/u", "/d", nullptr, std::pair{"/d", "/home/u/.cache"}},
      {"no home needed", nullptr, "/d", "/c", std::pair{"/d", "/c"}},
      {"no home for the cache", nullptr, "/d", nullptr, std::nullopt},
      {"no home for the data", nullptr, "rel", "/c", std::nullopt},
      {"empty home", "", nullptr, nullptr, std::nullopt},
      {"relative home", "home/u", nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<XdgDirs> dirs = xdg_dirs(c.home, c.data, c.cache);
    // Fatal, so past this line both sides have a value or neither has, and c.dirs can be read once
    // dirs is known to be set.
    ASSERT_EQ(dirs.has_value(), c.dirs.has_value()) << c.name;
    if (!dirs) continue;
    EXPECT_EQ(dirs->data_home, c.dirs->first) << c.name;
    EXPECT_EQ(dirs->cache_home, c.dirs->second) << c.name;
  }
}

// Sets a variable for one test and puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied at once, because the pointer from getenv may become invalid when setenv changes the
    // variable.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Not copied: the name has to outlive this object, as the string literals used here do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(XdgDirs, ReadsTheProcessEnvironment) {
  const ScopedEnv home("HOME", "/home/env");
  const ScopedEnv data("XDG_DATA_HOME", "/env/data");
  const ScopedEnv cache("XDG_CACHE_HOME", nullptr);
  const std::optional<XdgDirs> dirs = xdg_dirs_from_environment();
  ASSERT_TRUE(dirs);
  EXPECT_EQ(dirs->data_home, "/env/data");
  EXPECT_EQ(dirs->cache_home, "/home/env/.cache");
}

TEST(SiteDataFolders, OneFolderPerAppUnderVellmarkApps) {
  const XdgDirs dirs{"/d", "/c"};
  const SiteDataFolders folders = site_data_folders(dirs, "com.vellmark.My Site");
  EXPECT_EQ(folders.data, "/d/vellmark/apps/com.vellmark.My Site");
  EXPECT_EQ(folders.cache, "/c/vellmark/apps/com.vellmark.My Site");
  // Whatever the id, the folder sits directly in the apps folder.
  for (const char* id : {"", ".", "..", "../../x", "a/b", "/"}) {
    const SiteDataFolders hostile = site_data_folders(dirs, id);
    EXPECT_EQ(hostile.data.parent_path(), "/d/vellmark/apps") << id;
    EXPECT_EQ(hostile.cache.parent_path(), "/c/vellmark/apps") << id;
    // parent_path works on the text alone, so a folder ending in /.. would pass the two checks
    // above; the last component has to be checked as well.
    EXPECT_NE(hostile.data.filename(), "..") << id;
    EXPECT_NE(hostile.data.filename(), ".") << id;
  }
}

}  // namespace
}  // namespace vellmark::desktop
