#pragma once
// Where the builder writes (the bundle itself is laid out as
// common/bundle_layout.hpp says), and the maker resources it reads.
#include <filesystem>
#include <optional>
#include <string_view>

namespace vellmark::builder {

inline constexpr std::string_view downloads_folder = "Downloads";
inline constexpr std::string_view iconset_folder = "icon.iconset";

inline constexpr std::string_view runtime_resource = "assets/VellmarkApp.template";
inline constexpr std::string_view plist_resource = "assets/Info.plist.template";
inline constexpr std::string_view config_resource = "assets/config.json";
inline constexpr std::string_view default_icon_resource = "assets/app.png";

// The maker's resource lookup: answers a path whenever the resource folder is
// known, without checking that the file is there; a missing file shows up
// later as a failing copy or tool run.
inline std::optional<std::filesystem::path> resolve_resource(
    const std::optional<std::filesystem::path>& resource_folder, std::string_view relative) {
  if (!resource_folder) return std::nullopt;
  return *resource_folder / relative;
}

// A tool path from the build configuration: absolute paths stand as they are,
// relative ones lie in the maker's resource folder. Without that folder the
// answer is empty, so the tool cannot start and its stage fails, rather than
// a same-named program being found relative to the working folder.
inline std::filesystem::path resolve_tool(const std::optional<std::filesystem::path>& resource_folder,
                                          const std::filesystem::path& configured) {
  if (configured.is_absolute()) return configured;
  if (!resource_folder) return {};
  return *resource_folder / configured;
}

}  // namespace vellmark::builder
