#pragma once
// Icon stage: ten resized copies of the source image by the image tool, packed
// into icon.icns by the icon tool, then the scratch folder removed.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bundle_paths.hpp"
#include "common/icon_set_pictures.hpp"
#include "common/result.hpp"

namespace vellmark::builder {

// The icon-set pictures, in the order they are made.
inline constexpr const auto& icon_sizes = icon_set_pictures;

// `icon` is a source path, or exactly "default" for the maker's own image.
Status run_icon_stage(const BundlePaths& paths, const std::string& icon,
                      const std::optional<std::filesystem::path>& resource_folder, const std::filesystem::path& sips,
                      const std::filesystem::path& iconutil);

}  // namespace vellmark::builder
