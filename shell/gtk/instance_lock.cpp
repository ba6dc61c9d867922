// The instance lock, and its hand-over to a small process of its own while
// the engine's helpers finish writing after the program has gone.
#include "instance_lock.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace shell::gtk {

namespace {

// The parent of a live process, from /proc/<pid>/stat ("pid (name) state
// ppid …"); the name may hold spaces and brackets, so read after the last ')'.
long live_parent_of(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  const auto end = line.rfind(')');
  if (end == std::string::npos) return -1;
  char state = 0;
  long parent = -1;
  if (std::sscanf(line.c_str() + end + 1, " %c %ld", &state, &parent) != 2) return -1;
  return state == 'Z' || state == 'X' ? -1 : parent;
}

// Descriptors that become readable when each child process has ended.
std::vector<int> watch_children() {
  std::vector<int> watches;
  const long self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (!proc) return watches;
  while (dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (live_parent_of(name) != self) continue;
    const int watch = static_cast<int>(::syscall(SYS_pidfd_open, std::stoi(name), 0));
    if (watch >= 0) watches.push_back(watch);
  }
  ::closedir(proc);
  return watches;
}

}  // namespace

LockState lock_data_folder(const std::filesystem::path& folder, InstanceLock& lock,
                           std::chrono::milliseconds patience) {
  g_mkdir_with_parents(folder.c_str(), 0700);
  auto file = vellmark::open_lock_file(folder, vellmark::LockFile::make);
  if (!file) {
    // Something else in its place is left as it is: emptying it would empty
    // what a link names, and a FIFO would never answer. A folder that takes
    // no file at all (read-only) says so itself when the app keeps a file.
    struct stat facts {};
    if (::lstat((folder / "instance.lock").c_str(), &facts) == 0 && !S_ISREG(facts.st_mode)) {
      std::cerr << "Site data in " << folder.string() << ": instance.lock cannot be used (" << file.error()
                << "); the app runs without its lock" << std::endl;
    }
    return LockState::Unavailable;
  }
  const LockState state = vellmark::take_instance_lock(file->get(), patience);
  if (state == LockState::Taken) lock = std::move(*file);
  return state;
}

void keep_lock_until_helpers_end(const InstanceLock& held, std::chrono::milliseconds limit) {
  if (!held.valid()) return;
  const int lock = held.get();
  std::vector<int> watches = watch_children();
  if (watches.empty()) return;
  if (::pwrite(lock, vellmark::lock_note_ending.data(), vellmark::lock_note_ending.size(), 0) < 0) {
    // A new start then says "already running" while the helpers finish.
  }
  constexpr std::size_t most = 16;
  std::array<pollfd, most> polled{};
  const std::size_t count = std::min(watches.size(), most);
  for (std::size_t i = 0; i < count; ++i) polled[i] = {watches[i], POLLIN, 0};
  std::vector<int> kept(watches.begin(), watches.begin() + static_cast<long>(count));
  kept.push_back(lock);
  std::sort(kept.begin(), kept.end());

  // A process of its own holds the lock (a copy of the same open file) while
  // this one ends; only system calls from here on in the copy, as another
  // thread may have held any library lock at the fork.
  const pid_t keeper = ::fork();
  if (keeper == 0) {
    // Nothing else stays open: not the engine's connections, whose closing
    // tells the helpers to finish, nor the output a parent may read to its end.
    unsigned int from = 0;
    for (int fd : kept) {
      if (static_cast<unsigned int>(fd) > from) ::close_range(from, fd - 1, 0);
      from = static_cast<unsigned int>(fd) + 1;
    }
    ::close_range(from, ~0U, 0);
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    std::size_t open = count;
    while (open > 0) {
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      const long spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (spent >= limit.count()) break;
      const int ready = ::poll(polled.data(), count, static_cast<int>(limit.count() - spent));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      // An ended process stays readable; stop asking about it.
      for (std::size_t i = 0; i < count; ++i) {
        if (polled[i].fd >= 0 && polled[i].revents != 0) {
          polled[i].fd = -1;
          --open;
        }
      }
    }
    ::_exit(0);
  }
  for (int watch : watches) ::close(watch);
}

}  // namespace shell::gtk
