#pragma once
#include <filesystem>
#include <optional>

namespace vellmark::runtime {

// <exe>/../../Resources/config.json, from the executable's path as started;
// nothing when the path has fewer than two folder levels.
std::optional<std::filesystem::path> config_location(const std::filesystem::path& executable);

}  // namespace vellmark::runtime
