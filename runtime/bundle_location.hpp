#pragma once
// Where the runtime finds its bundle's files, from the path it was started
// by (links are not resolved).
#include <filesystem>
#include <optional>

namespace vellmark::runtime {

// <exe>/../../Resources/config.json; nothing when the path has fewer than
// two folder levels.
std::optional<std::filesystem::path> config_location(const std::filesystem::path& executable);

// The bundle folder when the executable sits where a bundle keeps it
// (<name>.app/Contents/MacOS/VellmarkApp), nothing otherwise.
std::optional<std::filesystem::path> enclosing_bundle(const std::filesystem::path& executable);

// The folder that holds the executable's Contents folder: the bundle, when
// the executable sits in one.
std::filesystem::path bundle_folder(const std::filesystem::path& executable);

}  // namespace vellmark::runtime
