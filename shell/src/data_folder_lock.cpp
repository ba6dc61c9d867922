// The instance lock, and its hand-over to a small process of its own while
// the engine's helpers finish writing after the program has gone.
#include "data_folder_lock.hpp"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include "common/child_process.hpp"
#include "common/error_line.hpp"
#include "helper_processes.hpp"

namespace shell {

namespace {

namespace fs = std::filesystem;

// Made as the user's alone, as the engine makes its own folders.
void make_folders(const fs::path& folder) {
  std::error_code error;
  if (folder.empty() || fs::is_directory(folder, error)) return;
  if (folder.has_parent_path() && folder.parent_path() != folder) make_folders(folder.parent_path());
  ::mkdir(folder.c_str(), 0700);
}

}  // namespace

LockState lock_data_folder(const fs::path& folder, InstanceLock& lock, std::chrono::milliseconds patience) {
  make_folders(folder);
  auto file = vellmark::open_lock_file(folder, vellmark::LockFile::make);
  if (!file) {
    // Something else in its place is left as it is: emptying it would empty
    // what a link names, and a FIFO would never answer. A folder that takes
    // no file at all (read-only) says so itself when the app keeps a file.
    struct stat facts {};
    if (::lstat((folder / vellmark::instance_lock_file).c_str(), &facts) == 0 && !S_ISREG(facts.st_mode)) {
      vellmark::say_line({"Site data in ", folder.string(), ": ", vellmark::instance_lock_file, " cannot be used (",
                          file.error(), "); the app runs without its lock"});
    }
    return LockState::Unavailable;
  }
  const LockState state = vellmark::take_instance_lock(file->get(), patience);
  if (state == LockState::Taken) lock = std::move(*file);
  return state;
}

void keep_lock_until_helpers_end(const InstanceLock& held, std::chrono::milliseconds limit) {
  if (!held.valid()) return;
  // Descriptors that become readable when each child process has ended.
  std::vector<int> watches;
  for (long child : live_children(::getpid())) {
    const int watch = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (watch >= 0) watches.push_back(watch);
  }
  if (watches.empty()) return;
  if (::pwrite(held.get(), vellmark::lock_note_ending.data(), vellmark::lock_note_ending.size(), 0) < 0) {
    // A new start then says "already running" while the helpers finish.
  }
  // Without a keeper the lock goes with this process, as it would anyway.
  static_cast<void>(vellmark::start_keeper({held.get()}, watches, limit));
  for (int watch : watches) ::close(watch);
}

}  // namespace shell
