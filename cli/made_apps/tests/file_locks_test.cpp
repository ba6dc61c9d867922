/*
 * Runs whole_file_locks over sample texts of /proc/locks and compares the complete list, its order
 * included, with the expected one.
 */
#include "file_locks.hpp"

#include <gtest/gtest.h>

namespace {

using vellmark::made_apps::ListedLock;
using vellmark::made_apps::whole_file_locks;

TEST(FileLocks, ReadsTheKernelsList) {
  struct Case {
    const char* name;
    const char* text;
    // In the order pid, major, minor, inode. The device's numbers are hexadecimal in the text, so
    // "103:02" is expected as 0x103 and 2.
    std::vector<ListedLock> locks;
  } cases[] = {
      {"one held", "1: FLOCK  ADVISORY  WRITE 19432 fe:00:10953425 0 EOF\n", {{19432, 0xfe, 0, 10953425}}},
      {"held and waited for",
       "1: FLOCK  ADVISORY  WRITE 7 08:01:99 0 EOF\n1: -> FLOCK  ADVISORY  WRITE 8 08:01:99 0 EOF\n",
       {{7, 8, 1, 99}, {8, 8, 1, 99}}},
      {"other kinds left out",
       "1: POSIX  ADVISORY  WRITE 5 08:01:10 0 EOF\n2: OFDLCK ADVISORY  READ -1 08:01:11 0 EOF\n"
       "3: LEASE  ACTIVE    READ 6 08:01:12 0 EOF\n4: FLOCK  ADVISORY  READ 9 103:02:13 0 EOF",
       {{9, 0x103, 2, 13}}},
      {"nothing", "", {}},
      {"lines that do not read", "garbage\n1: FLOCK ADVISORY\n\n", {}},
  };
  // The case's name tells which text failed, as all cases share one test.
  for (const auto& c : cases) EXPECT_EQ(whole_file_locks(c.text), c.locks) << c.name;
}

}  // namespace
