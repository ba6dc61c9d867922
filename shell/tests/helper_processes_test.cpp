/*
 * Checks how the children of a process are found. One test gives single stat lines to the parser,
 * the other builds a small imitation of the proc folder and asks for the children of process 7.
 * The result is sorted before it is compared, so the listing may come in any order.
 */
#include "helper_processes.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "support/temp_folder.hpp"

namespace {

TEST(HelperProcesses, TheParentIsReadAfterTheNameOfALiveProcess) {
  struct Case {
    const char* line;
    std::optional<long> parent;
  } cases[] = {
      {"4242 (WebKitWebProces) S 4200 4200 4200 0 -1 4194560", 4200},
      {"4243 (a name) with (brackets)) R 17 0 0", 17},
      {"4244 (x) Z 4200 0", std::nullopt},
      {"4245 (x) X 4200 0", std::nullopt},
      {"4246 (x) S", std::nullopt},
      {"4247 x S 1", std::nullopt},
      {"", std::nullopt},
  };
  // A name may hold spaces and brackets itself, so the fields count from the last closing bracket:
  // the 4243 line then leaves `R 17`, parent 17.
  for (const auto& c : cases) EXPECT_EQ(shell::live_parent_in_stat(c.line), c.parent) << c.line;
}

TEST(HelperProcesses, ChildrenAreTheNumberedFoldersNamingTheParent) {
  const vellmark::testing::TempFolder proc;
  const std::pair<const char*, const char*> entries[] = {
      {"10", "10 (web) S 7 0"},   {"11", "11 (net) R 7 0"},  {"12", "12 (gone) Z 7 0"},
      {"13", "13 (other) S 8 0"}, {"self", "14 (me) S 7 0"}, {"15", "not a stat line"},
  };
  for (const auto& [name, line] : entries) {
    std::filesystem::create_directory(proc / name);
    std::ofstream(proc / name / "stat") << line;
  }
  std::filesystem::create_directory(proc / "16");  // gone between listing and reading
  auto children = shell::live_children(7, proc.path());
  std::sort(children.begin(), children.end());
  // 12 is out by its state Z, 13 by its parent 8, `self` by its name, and 15 and 16 have no line
  // to parse.
  EXPECT_EQ(children, (std::vector<long>{10, 11}));
  EXPECT_TRUE(shell::live_children(7, proc / "missing").empty());

  // The real list knows this test's own parent.
  const auto mine = shell::live_children(::getppid());
  EXPECT_NE(std::find(mine.begin(), mine.end(), static_cast<long>(::getpid())), mine.end());
}

}  // namespace
