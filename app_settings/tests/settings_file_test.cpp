#include "app_settings/settings_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "support/temp_folder.hpp"

namespace vellmark::app_settings {
namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SettingsFile, WrittenForTheUserAloneAndReadBack) {
  const testing::TempFolder scratch;
  const fs::path folder = scratch.path() / "data" / "com.vellmark.Mail";
  EXPECT_EQ(read_settings_file(folder).settings, AppSettings{});  // none kept yet
  EXPECT_EQ(read_settings_file(folder).problem, "");

  AppSettings chosen;
  chosen.background = true;
  chosen.user_agent = "Agent/1 (X11)";
  chosen.proxy = {ProxyKind::address, "socks5://127.0.0.1:1080"};
  chosen.appearance = Appearance::dark;
  const mode_t old_mask = ::umask(0);
  const Status written = write_settings_file(folder, chosen);
  ::umask(old_mask);
  ASSERT_TRUE(written) << written.error();
  const fs::path file = folder / "settings.ini";
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_text(file),
            "[settings]\nbackground=on\nstart-at-login=off\nuser-agent=Agent/1 (X11)\nstyle-sheet=none\nscript=none\n"
            "proxy=socks5://127.0.0.1:1080\nappearance=dark\n");
  const KeptSettings read = read_settings_file(folder);
  EXPECT_EQ(read.settings, chosen);
  EXPECT_EQ(read.problem, "");
}

TEST(SettingsFile, WhatCannotBeUsedGivesTheDefaultsAndSaysWhy) {
  const testing::TempFolder scratch;
  const fs::path& folder = scratch.path();
  const fs::path file = folder / "settings.ini";
  const fs::path document = folder / "document.txt";
  write_text(document, "the user's own");

  const struct {
    const char* name;
    void (*make)(const fs::path& file, const fs::path& document);
    const char* problem_start;
  } cases[] = {
      {"a link", [](const fs::path& f, const fs::path& d) { fs::create_symlink(d, f); }, "settings.ini is not read: "},
      {"a FIFO", [](const fs::path& f, const fs::path&) { ::mkfifo(f.c_str(), 0600); }, "settings.ini is not read: "},
      {"a folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); }, "settings.ini is not read: "},
      {"too large", [](const fs::path& f, const fs::path&) { write_text(f, std::string(70 * 1024, '#')); },
       "settings.ini is not read: "},
  };
  for (const auto& c : cases) {
    fs::remove_all(file);
    c.make(file, document);
    const KeptSettings read = read_settings_file(folder);
    EXPECT_EQ(read.settings, AppSettings{}) << c.name;
    EXPECT_TRUE(read.problem.starts_with(c.problem_start)) << c.name << ": " << read.problem;
    EXPECT_EQ(read_text(document), "the user's own") << c.name;
  }
}

TEST(SettingsFile, ADamagedFileIsSetAsideNeverLost) {
  const testing::TempFolder scratch;
  const fs::path& folder = scratch.path();
  const fs::path file = folder / "settings.ini";
  for (const char* aside : {"settings.ini.damaged", "settings.ini.damaged-2"}) {
    write_text(file, "[settings]\nbackground=on\nthis line is no key\n");
    const KeptSettings read = read_settings_file(folder);
    EXPECT_EQ(read.settings, AppSettings{});
    EXPECT_EQ(read.problem, std::string("settings.ini was damaged (line 3 is not a key=value line of a group): it is "
                                        "set aside as ") +
                                aside);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read_text(folder / aside), "[settings]\nbackground=on\nthis line is no key\n");
  }
}

}  // namespace
}  // namespace vellmark::app_settings
