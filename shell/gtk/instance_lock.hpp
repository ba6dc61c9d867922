#pragma once
// One process per app's data folder, whether or not a session bus tells the
// processes apart.
#include <chrono>
#include <filesystem>

#include "common/file_descriptor.hpp"

namespace shell::gtk {

// An open descriptor holding an exclusive lock, released at close.
using InstanceLock = vellmark::FileDescriptor;

enum class LockState { Taken, HeldElsewhere, Unavailable };

// Takes the lock of `folder`. A lock held by a process that is ending is
// waited for, at most `patience`: a start right after a quit still opens.
LockState take_instance_lock(const std::filesystem::path& folder, InstanceLock& lock,
                             std::chrono::milliseconds patience);

// Called as the program ends: the engine's helper processes outlive it by a
// moment, still writing the app's stores (local storage, for one), so the
// lock stays held, by a process of its own, until they have ended or
// `limit` has passed.
void keep_lock_until_helpers_end(const InstanceLock& held, std::chrono::milliseconds limit);

}  // namespace shell::gtk
