#pragma once
// One process per app's data folder, whether or not a session bus tells the
// processes apart.
#include <chrono>
#include <filesystem>

#include "common/file_descriptor.hpp"
#include "common/instance_lock.hpp"

namespace shell {

// An open descriptor holding an exclusive lock, released at close.
using InstanceLock = vellmark::FileDescriptor;

using vellmark::LockState;

// Takes the lock of `folder` (see vellmark::take_instance_lock).
LockState lock_data_folder(const std::filesystem::path& folder, InstanceLock& lock, std::chrono::milliseconds patience);

// Called as the program ends: the engine's helper processes outlive it by a
// moment, still writing the app's stores (local storage, for one), so the
// lock stays held, by a process of its own, until they have ended or
// `limit` has passed.
void keep_lock_until_helpers_end(const InstanceLock& held, std::chrono::milliseconds limit);

}  // namespace shell
