/*
 * Opens a data folder's lock file and takes an exclusive flock on it. The file's text, readable
 * without the lock, tells a waiter whether the holder is about to let go. The caller opens first,
 * then passes the descriptor on, and must keep it open for as long as it wants the lock.
 */
#include "common/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace vellmark {

namespace {

bool says_ending(int file) {
  char text[16] = {};
  // The buffer is longer than the seven-byte note, so a text that merely begins with the note does
  // not match.
  const ssize_t got = ::pread(file, text, sizeof text, 0);
  return got > 0 && std::string_view(text, static_cast<std::size_t>(got)) == lock_note_ending;
}

}  // namespace

Result<FileDescriptor> open_lock_file(const std::filesystem::path& folder, LockFile making) {
  const std::filesystem::path path = folder / instance_lock_file;
  const int create = making == LockFile::make ? O_CREAT : 0;
  FileDescriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | create, 0600));
  struct stat info {};
  if (!file.valid()) {
    const int failure = errno;
    // ELOOP can also come from links in the folder's own path, so lstat confirms that the last
    // name is the link.
    if (failure == ELOOP && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      return Error{"a symbolic link, not followed"};
    }
    return Error{std::generic_category().message(failure)};
  }
  if (::fstat(file.get(), &info) != 0) return Error{std::generic_category().message(errno)};
  if (!S_ISREG(info.st_mode)) return Error{"not a regular file"};
  return file;
}

LockState take_instance_lock(int file, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (::flock(file, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return LockState::Unavailable;
    // Without the note the holder is running normally, and waiting would be pointless.
    if (!says_ending(file) || std::chrono::steady_clock::now() >= until) return LockState::HeldElsewhere;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (::ftruncate(file, 0) != 0) {
    // Only the note lives in it; one that stays makes a later start wait a
    // little, no more.
  }
  return LockState::Taken;
}

}  // namespace vellmark
