#pragma once
// The whole-file locks (flock) the kernel lists in /proc/locks: which
// process holds one on which file, read without taking any lock ourselves.
#include <string_view>
#include <vector>

namespace vellmark::made_apps {

struct ListedLock {
  int pid = 0;
  unsigned major = 0, minor = 0;  // the file's device
  unsigned long inode = 0;
  friend bool operator==(const ListedLock&, const ListedLock&) = default;
};

// Every whole-file lock in the text of /proc/locks, held or waited for;
// lines of other kinds (POSIX, OFD, leases) and lines that do not read are
// left out.
std::vector<ListedLock> whole_file_locks(std::string_view text);

}  // namespace vellmark::made_apps
