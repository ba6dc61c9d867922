#include "common/instance_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/file_descriptor.hpp"
#include "support/temp_folder.hpp"

namespace vellmark {
namespace {

using namespace std::chrono_literals;

// Each open of the file is a holder of its own: flock locks belong to the
// open file, so two in one process exclude each other as two processes do.
FileDescriptor open_lock(const testing::TempFolder& folder) {
  return FileDescriptor(
      ::open((folder.path() / vellmark::instance_lock_file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
}

TEST(InstanceLock, WaitsOnlyForAProgramThatIsEnding) {
  const struct {
    const char* label;
    std::chrono::milliseconds released_after;  // zero: never
    LockState expected;
    bool held;
    bool ending;
  } cases[] = {
      {"free", 0ms, LockState::Taken, false, false},
      {"held by a running program", 100ms, LockState::HeldElsewhere, true, false},
      {"held for an ending program, released in time", 100ms, LockState::Taken, true, true},
      {"held for an ending program past the patience", 0ms, LockState::HeldElsewhere, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing::TempFolder folder;
    FileDescriptor holder = open_lock(folder);
    ASSERT_TRUE(holder.valid());
    if (c.held) {
      ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
    }
    if (c.ending) {
      ASSERT_EQ(::pwrite(holder.get(), lock_note_ending.data(), lock_note_ending.size(), 0),
                static_cast<ssize_t>(lock_note_ending.size()));
    }
    std::thread releaser;
    if (c.released_after > 0ms) {
      releaser = std::thread([&] {
        std::this_thread::sleep_for(c.released_after);
        ::flock(holder.get(), LOCK_UN);
      });
    }
    FileDescriptor taker = open_lock(folder);
    EXPECT_EQ(take_instance_lock(taker.get(), 500ms), c.expected);
    if (releaser.joinable()) releaser.join();
    if (c.expected == LockState::Taken) {
      char text[16];
      EXPECT_EQ(::pread(taker.get(), text, sizeof text, 0), 0) << "the note is cleared";
    }
  }
}

}  // namespace
}  // namespace vellmark
