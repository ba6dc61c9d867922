/*
 * Checks how a page's title is tidied, cut to a length in bytes and joined to the program's name.
 */
#include "window_title.hpp"

#include <gtest/gtest.h>

namespace {

TEST(OpenedWindowTitle, PageTitleThenTheProgramsName) {
  struct Case {
    std::string page, expected;
  };
  // Runs of white space become one space, and control bytes vanish singly: the escape byte goes
  // but the [31m after it stays. Broken UTF-8 is dropped too, and when nothing is left, the
  // program's name stands alone without a dash.
  const Case cases[] = {
      {"Untitled.ipynb", "Untitled.ipynb \u2014 Jupyter"},
      {"", "Jupyter"},
      {"   \t\n", "Jupyter"},
      {"Jupyter", "Jupyter"},
      {"  Inbox\n\t(3)   new  ", "Inbox (3) new \u2014 Jupyter"},
      {"a\x01\x1b[31mb\x7f", "a[31mb \u2014 Jupyter"},
      {"caf\xc3\xa9 \xff\xfe ok", "caf\xc3\xa9 ok \u2014 Jupyter"},
      {"\xe2\x80", "Jupyter"},  // a cut character and nothing else
  };
  for (const auto& c : cases) EXPECT_EQ(shell::opened_window_title(c.page, "Jupyter"), c.expected) << c.page;
}

TEST(OpenedWindowTitle, ALongTitleIsCutAtACharactersEdge) {
  // 150 two-byte characters: 300 bytes.
  std::string long_title;
  for (int i = 0; i < 150; ++i) long_title += "\xc3\xa9";
  const std::string title = shell::opened_window_title(long_title, "Mail");
  // The suffix is measured in bytes, where the dash alone takes three.
  const std::string page_part = title.substr(0, title.size() - std::string(" \u2014 Mail").size());
  EXPECT_EQ(page_part.size(), shell::longest_window_title);
  EXPECT_EQ(page_part, long_title.substr(0, shell::longest_window_title));

  // One leading byte moves each two-byte character to an odd offset, so a cut at the even limit
  // would split one. The title must then end one byte short of it.
  std::string odd = "x";
  for (int i = 0; i < 150; ++i) odd += "\xc3\xa9";
  const std::string cut = shell::opened_window_title(odd, "Mail");
  EXPECT_EQ(cut.size() - std::string(" \u2014 Mail").size(), shell::longest_window_title - 1)
      << "never half a character";
}

}  // namespace
