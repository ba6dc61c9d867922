#pragma once
// Icon stage: ten resized copies of the source image by the image tool, packed
// into icon.icns by the icon tool, then the scratch folder removed.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bundle_paths.hpp"
#include "common/result.hpp"

namespace vellmark::builder {

struct IconSize {
  std::string_view file_name;
  int pixels;  // height and width alike
};

// The icon-set names iconutil reads, in the order they are made.
inline constexpr std::array<IconSize, 10> icon_sizes{{
    {"icon_512x512@2x.png", 1024},
    {"icon_512x512.png", 512},
    {"icon_256x256@2x.png", 512},
    {"icon_256x256.png", 256},
    {"icon_128x128@2x.png", 256},
    {"icon_128x128.png", 128},
    {"icon_32x32@2x.png", 64},
    {"icon_32x32.png", 32},
    {"icon_16x16@2x.png", 32},
    {"icon_16x16.png", 16},
}};

// `icon` is a source path, or exactly "default" for the maker's own image.
Status run_icon_stage(const BundlePaths& paths, const std::string& icon,
                      const std::optional<std::filesystem::path>& resource_folder, const std::filesystem::path& sips,
                      const std::filesystem::path& iconutil);

}  // namespace vellmark::builder
