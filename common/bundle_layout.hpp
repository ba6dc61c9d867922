#pragma once
// The layout of a site-app bundle, which the builder writes, the runtime
// reads its configuration and icon from, and the desktop registration
// describes: one place, so that none of them can drift.
#include <filesystem>
#include <optional>
#include <string_view>

namespace vellmark::bundle {

inline constexpr std::string_view suffix = ".app";
inline constexpr std::string_view contents_folder = "Contents";
inline constexpr std::string_view macos_folder = "MacOS";
// The maker's own bundle keeps its command here: beside the maker, "vellmark"
// and "Vellmark" would be one file on a case-insensitive file system.
inline constexpr std::string_view helpers_folder = "Helpers";
inline constexpr std::string_view resources_folder = "Resources";
inline constexpr std::string_view plist_file = "Info.plist";
inline constexpr std::string_view config_file = "config.json";
inline constexpr std::string_view icon_file = "icon.icns";
inline constexpr std::string_view runtime_file = "VellmarkApp";

// The files of a site-app bundle, from its folder.
struct BundleFiles {
  std::filesystem::path contents;
  std::filesystem::path runtime;
  std::filesystem::path plist;
  std::filesystem::path config;
  std::filesystem::path icon;
};

inline BundleFiles bundle_files(const std::filesystem::path& bundle) {
  const std::filesystem::path contents = bundle / contents_folder;
  return {contents, contents / macos_folder / runtime_file, contents / plist_file,
          contents / resources_folder / config_file, contents / resources_folder / icon_file};
}

// The bundle folder when the executable sits where a bundle keeps its
// programs (<name>.app/Contents/MacOS/<program>), nothing otherwise; an
// empty `program` takes any file name. Lexical: links are not resolved.
inline std::optional<std::filesystem::path> enclosing_bundle(const std::filesystem::path& executable,
                                                             std::string_view program = {}) {
  const std::filesystem::path macos = executable.parent_path(), contents = macos.parent_path(),
                              bundle = contents.parent_path();
  if ((!program.empty() && executable.filename() != program) || macos.filename() != macos_folder ||
      contents.filename() != contents_folder || bundle.extension() != suffix || bundle.stem().empty()) {
    return std::nullopt;
  }
  return bundle;
}

}  // namespace vellmark::bundle
