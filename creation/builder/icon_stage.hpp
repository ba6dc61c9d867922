#pragma once
// Icon stage: ten resized copies of the source image by the image tool, packed
// into icon.icns by the icon tool, then the scratch folder removed.
#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bundle_paths.hpp"
#include "common/icon_set_pictures.hpp"
#include "common/result.hpp"

namespace vellmark::builder {

// Far longer than the image tools take on the largest picture they accept;
// a tool stuck on its input must not hold a Create up for ever.
inline constexpr std::chrono::milliseconds tool_time_limit = std::chrono::minutes(2);

// The pictures are made in the order of icon_set_pictures.

// `icon` is a source path, or exactly "default" for the maker's own image.
Status run_icon_stage(const BundlePaths& paths, const std::string& icon,
                      const std::optional<std::filesystem::path>& resource_folder, const std::filesystem::path& sips,
                      const std::filesystem::path& iconutil);

}  // namespace vellmark::builder
