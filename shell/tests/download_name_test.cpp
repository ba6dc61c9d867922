/*
 * Checks how text from a site becomes a file name and how that name is made unique. A suggestion
 * is reduced to one plain name within a byte limit; numbers are tried in a name until the caller's
 * test says one is free. A printed page's name is made from its title with similar cleaning.
 */
#include "download_name.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "common/utf8.hpp"

namespace {

TEST(DownloadName, WhatASiteSuggestsBecomesOneSafeName) {
  struct Case {
    const char* label;
    // Has to be a `std::string`: the case with a NUL gives its length of 11, since a plain literal
    // would end after `re`.
    std::string suggested;
    std::string name;
  } cases[] = {
      {"plain", "report.pdf", "report.pdf"},
      {"spaces and letters kept", "Année 2024 – résumé.txt", "Année 2024 – résumé.txt"},
      {"a path up the tree", "../../x", "x"},
      {"a Windows path", "C:\\Users\\me\\evil.exe", "evil.exe"},
      {"an absolute path", "/etc/passwd", "passwd"},
      {"a hidden file", ".bashrc", "bashrc"},
      {"dots only", "..", "download"},
      {"empty", "", "download"},
      {"a NUL inside", std::string("re\0port.pdf", 11), "report.pdf"},
      {"line breaks", "two\nlines.txt", "two lines.txt"},
      {"characters other systems refuse", "a<b>c:d\"e|f?g*h.txt", "a_b_c_d_e_f_g_h.txt"},
      {"bytes that are not UTF-8", "caf\xe9.txt", "caf_.txt"},
      {"trailing dots and spaces", "notes. . ", "notes"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::safe_download_name(c.suggested), c.name) << c.label;
}

TEST(DownloadName, ALongNameIsCutKeepingItsExtensionAndWholeCharacters) {
  const std::string name = shell::safe_download_name(std::string(300, 'x') + ".pdf");
  // The four bytes of `.pdf` come out of the limit, so the whole name is exactly at it.
  EXPECT_EQ(name, std::string(shell::longest_download_name - 4, 'x') + ".pdf");

  // A cut that ends among dots leaves none at the end (found by fuzzing).
  EXPECT_EQ(shell::safe_download_name(std::string(190, 'a') + std::string(21, '.') + std::string(40, 'x')),
            std::string(190, 'a'));

  std::string accented;
  // Each `é` is two bytes, so 150 make 300 before the seven of `.tar.gz`, and a cut at the wrong
  // byte would split one.
  for (int i = 0; i < 150; ++i) accented += "é";
  const std::string cut = shell::safe_download_name(accented + ".tar.gz");
  EXPECT_LE(cut.size(), shell::longest_download_name);
  EXPECT_TRUE(vellmark::is_valid_utf8(cut));
  EXPECT_TRUE(cut.ends_with("é.tar.gz")) << cut;
}

TEST(DownloadName, APrintedPageIsProposedUnderItsTitle) {
  struct Case {
    // `.pdf` is added unless the title already ends in it, in capitals or not. The title `.pdf`
    // loses its leading dot first, so `pdf` is left and gets the ending. Nothing usable gives
    // `page`, yet a page really called `download` keeps its name.
    std::string title, name;
  } cases[] = {
      {"Untitled.ipynb - Jupyter", "Untitled.ipynb - Jupyter.pdf"},
      {"Q3/Q4: figures", "Q3_Q4_ figures.pdf"},
      {"report.PDF", "report.PDF"},
      {".pdf", "pdf.pdf"},
      {"", "page.pdf"},
      {"  ..  ", "page.pdf"},
      {"download", "download.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::printed_file_name(c.title), c.name) << c.title;
  const std::string long_title = shell::printed_file_name(std::string(300, 'x'));
  // Here the ending comes on top of the limit, so the name is four bytes longer than a download's
  // longest.
  EXPECT_EQ(long_title, std::string(shell::longest_download_name, 'x') + ".pdf");
}

TEST(DownloadName, NumberedNamesGoBeforeTheExtension) {
  struct Case {
    const char* name;
    int number;
    // `.tar.gz` moves as one extension, while `v1.2.zip` gives up only `.zip`. Number 0 leaves the
    // name unchanged.
    const char* numbered;
  } cases[] = {
      {"report.pdf", 0, "report.pdf"},       {"report.pdf", 1, "report (1).pdf"}, {"notes", 2, "notes (2)"},
      {"data.tar.gz", 1, "data (1).tar.gz"}, {"v1.2.zip", 3, "v1.2 (3).zip"},     {"download", 10, "download (10)"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::numbered_name(c.name, c.number), c.numbered) << c.name;
}

TEST(DownloadName, TheFirstFreeNameSkipsEveryTakenOne) {
  struct Case {
    const char* label;
    std::set<std::string> taken;
    std::optional<std::string> free;
  } cases[] = {
      {"nothing taken", {}, "report.pdf"},
      {"the name taken", {"report.pdf"}, "report (1).pdf"},
      {"a gap is used", {"report.pdf", "report (2).pdf"}, "report (1).pdf"},
      {"several in a row", {"report.pdf", "report (1).pdf", "report (2).pdf"}, "report (3).pdf"},
      {"others do not count", {"notes.pdf", "report (1).txt"}, "report.pdf"},
  };
  for (const auto& c : cases) {
    const auto taken = [&c](const std::string& name) { return c.taken.count(name) > 0; };
    EXPECT_EQ(shell::first_free_name("report.pdf", taken), c.free) << c.label;
  }

  // Past the last number there is no name, and no number beyond it is tried.
  int asked = 0;
  // The test counts its calls and says taken each time, since `asked` is at least 1 after the
  // increment.
  EXPECT_EQ(shell::first_free_name("report.pdf", [&asked](const std::string&) { return ++asked > 0; }), std::nullopt);
  // The plain name is one of the tries, so the last number reached is one below this limit.
  EXPECT_EQ(asked, shell::most_numbered_names);
}

}  // namespace
