#pragma once
#include <cstdint>
#include <filesystem>

namespace vellmark::made_apps {

// What a folder and everything in it take on disk, links not followed; 0 for
// a folder that does not exist. Unreadable parts count as nothing.
std::uintmax_t allocated_bytes(const std::filesystem::path& folder);

}  // namespace vellmark::made_apps
