#pragma once
// The one-instance lock of a site app's data folder: held by the running
// app, and taken by whatever must know that it does not run (a second start,
// vellmark remove and update).
#include <chrono>
#include <string_view>

namespace vellmark {

// What the lock file says while its lock is held for a program that has
// ended, until the engine's helper processes it started have finished
// writing the app's stores.
inline constexpr std::string_view lock_note_ending = "ending\n";

enum class LockState { Taken, HeldElsewhere, Unavailable };

// Takes the exclusive lock of the open lock file `file` and clears its note.
// A lock held for an ending program is waited for, at most `patience`: a
// start or a removal right after a quit still goes ahead.
LockState take_instance_lock(int file, std::chrono::milliseconds patience);

}  // namespace vellmark
