#include "file_locks.hpp"

#include <cstdio>
#include <string>

namespace vellmark::made_apps {

std::vector<ListedLock> whole_file_locks(std::string_view text) {
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the device's numbers
  // in hexadecimal, the inode's in decimal; a process waiting for the lock
  // has a line "1: -> FLOCK ..." of its own.
  std::vector<ListedLock> locks;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    start = end + 1;
    if (const auto arrow = line.find(" -> "); arrow != std::string::npos) line.erase(arrow, 3);
    char kind[16] = {};
    ListedLock lock;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %d %x:%x:%lu", kind, &lock.pid, &lock.major, &lock.minor,
                    &lock.inode) == 5 &&
        std::string_view(kind) == "FLOCK") {
      locks.push_back(lock);
    }
  }
  return locks;
}

}  // namespace vellmark::made_apps
