#include "common/instance_lock.hpp"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace vellmark {

namespace {

bool says_ending(int file) {
  char text[16] = {};
  const ssize_t got = ::pread(file, text, sizeof text, 0);
  return got > 0 && std::string_view(text, static_cast<std::size_t>(got)) == lock_note_ending;
}

}  // namespace

LockState take_instance_lock(int file, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (::flock(file, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return LockState::Unavailable;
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
