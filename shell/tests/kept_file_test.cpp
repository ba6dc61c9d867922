/*
 * Checks reading and writing of small kept files against what may stand in their place: a plain
 * file, nothing, a link, a FIFO, a folder or a file that is too large. Reading reports a kind
 * along with the text, and writing puts a new file where a link was. Both tests work in a
 * temporary folder.
 */
#include "kept_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <fstream>

#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using Found = shell::KeptFile::Found;

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(KeptFile, WhatIsInThePlaceOfAKeptFileDecidesWhatIsRead) {
  const vellmark::testing::TempFolder folder;
  write(folder / "kept.ini", "[a]\nb=c\n");
  // The limit is inclusive: a file of exactly `largest_kept_file` bytes is read whole, one byte
  // more is refused.
  write(folder / "large.ini", std::string(shell::largest_kept_file + 1, 'x'));
  write(folder / "largest.ini", std::string(shell::largest_kept_file, 'x'));
  fs::create_symlink(folder / "kept.ini", folder / "link.ini");
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a reader
  // that waited would hang this test.
  ASSERT_EQ(::mkfifo((folder / "fifo.ini").c_str(), 0600), 0);
  fs::create_directory(folder / "folder.ini");
  struct Case {
    const char* name;
    Found found;
    std::string text;
  } cases[] = {
      {"kept.ini", Found::text, "[a]\nb=c\n"},
      {"none.ini", Found::nothing, ""},
      {"link.ini", Found::link, ""},
      {"large.ini", Found::too_large, ""},
      {"largest.ini", Found::text, std::string(shell::largest_kept_file, 'x')},
      {"fifo.ini", Found::unreadable, "not a regular file"},
      {"folder.ini", Found::unreadable, "Is a directory"},
  };
  for (const auto& c : cases) {
    const shell::KeptFile kept = shell::read_kept_file(folder / c.name);
    EXPECT_EQ(kept.found, c.found) << c.name;
    // For an unreadable file `text` holds the reason instead of contents.
    EXPECT_EQ(kept.text, c.text) << c.name;
  }
}

TEST(KeptFile, KeepingReplacesTheFileAndTheLinkInItsPlace) {
  const vellmark::testing::TempFolder folder;
  write(folder / "elsewhere.ini", "theirs");
  fs::create_symlink(folder / "elsewhere.ini", folder / "window.ini");
  ASSERT_TRUE(shell::write_kept_file(folder / "window.ini", "ours"));
  EXPECT_FALSE(fs::is_symlink(folder / "window.ini"));
  EXPECT_EQ(shell::read_kept_file(folder / "window.ini").text, "ours");
  // Writing through the link would have changed this file.
  EXPECT_EQ(shell::read_kept_file(folder / "elsewhere.ini").text, "theirs");
  EXPECT_EQ(fs::status(folder / "window.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // The folder is not created on the way; the error carries the system's words.
  const auto refused = shell::write_kept_file(folder / "missing" / "window.ini", "ours");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("No such file or directory"), std::string::npos) << refused.error();
}

}  // namespace
