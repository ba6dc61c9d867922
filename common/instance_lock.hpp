#pragma once
// The one-instance lock of a site app's data folder: held by the running
// app, and taken by whatever must know that it does not run (a second start,
// vellmark remove and update).
#include <chrono>
#include <filesystem>
#include <string_view>

#include "common/file_descriptor.hpp"
#include "common/result.hpp"

namespace vellmark {

// The lock file's name in the data folder.
inline constexpr std::string_view instance_lock_file = "instance.lock";

// What the lock file says while its lock is held for a program that has
// ended, until the engine's helper processes it started have finished
// writing the app's stores.
inline constexpr std::string_view lock_note_ending = "ending\n";

enum class LockState { Taken, HeldElsewhere, Unavailable };

// Whether the lock file is made when the folder has none yet.
enum class LockFile { make, use_existing };

// The lock file of a data folder, open to read and write. Never through a
// link in its place, never waiting at the open, and only a regular file:
// the file is emptied and written, and what sits there instead (a user's
// document behind a link, a FIFO) is not the app's to change. The error is
// the system's description, "a symbolic link, not followed" or "not a
// regular file".
Result<FileDescriptor> open_lock_file(const std::filesystem::path& folder, LockFile making);

// Takes the exclusive lock of the open lock file `file` and clears its note.
// A lock held for an ending program is waited for, at most `patience`: a
// start or a removal right after a quit still goes ahead.
LockState take_instance_lock(int file, std::chrono::milliseconds patience);

}  // namespace vellmark
