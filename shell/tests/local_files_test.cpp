/*
 * Checks which local files a page may read. Paths are first allowed one by one, then each case
 * asks for a path and gets either the bytes or a refusal. Being allowed is not enough: the asking
 * page must belong to the application and the file must be readable.
 */
#include "local_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.hpp"

namespace {

using vellmark::testing::TempFolder;

void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

TEST(LocalFiles, OnlyAllowedFilesAndOnlyToTheApplicationsPages) {
  TempFolder folder;
  write(folder / "picked.png", "picked");
  write(folder / "other.png", "other");
  std::filesystem::create_directory(folder / "sub");
  std::filesystem::create_symlink(folder / "picked.png", folder / "link.png");
  std::filesystem::create_directory(folder / "picked-folder");
  shell::LocalFiles files;
  files.allow(folder / "picked.png");
  files.allow(folder / "picked-folder");
  // This file is never created. Allowing it still counts, so the later answer is `cannot read` and
  // not `not an allowed local file`.
  files.allow(folder / "gone.png");

  const std::string picked = (folder / "picked.png").string();
  struct Case {
    std::string path;
    std::string answer;  // the bytes, or the refusal
    bool from_application_page;
    bool read;
  };
  const Case cases[] = {
      {picked, "picked", true, true},
      // Another spelling of the same file is the same file.
      {(folder / "sub" / ".." / "picked.png").string(), "picked", true, true},
      {(folder / "link.png").string(), "picked", true, true},
      {picked, "local files are only available to the application's pages", false, false},
      {(folder / "other.png").string(), "not an allowed local file: " + (folder / "other.png").string(), true, false},
      {"picked.png", "not an allowed local file: picked.png", true, false},
      {"", "not an allowed local file: ", true, false},
      {(folder / "gone.png").string(), "cannot read " + (folder / "gone.png").string(), true, false},
      {(folder / "picked-folder").string(), "cannot read " + (folder / "picked-folder").string(), true, false},
  };
  for (const auto& c : cases) {
    const auto got = files.read(c.path, c.from_application_page);
    ASSERT_EQ(static_cast<bool>(got), c.read) << c.path;
    // The refusals repeat the path as the page wrote it.
    EXPECT_EQ(got ? *got : got.error(), c.answer) << c.path;
  }
}

}  // namespace
