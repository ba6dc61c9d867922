#pragma once
// The layout of a site-app bundle, which the builder writes, the runtime
// reads its configuration and icon from, and the desktop registration
// describes: one place, so that none of them can drift.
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

}  // namespace vellmark::bundle
