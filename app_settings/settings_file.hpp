#pragma once
// A site app's settings as kept in its data folder: settings.ini, one
// [settings] group of key=value lines, read bounded and never through a
// link, written atomically. The runtime and the command read it alike.
#include <filesystem>
#include <string>
#include <string_view>

#include "app_settings/app_settings.hpp"
#include "common/result.hpp"

namespace vellmark::app_settings {

inline constexpr std::string_view settings_file_name = "settings.ini";
// The copies of the user's own style sheet and script beside it, which the
// app adds to its pages; a copy, so that nothing the site can reach names a
// file of the user's.
inline constexpr std::string_view style_sheet_copy = "style.css";
inline constexpr std::string_view script_copy = "script.js";
inline constexpr std::size_t largest_user_file = 1 << 20;

struct KeptSettings {
  AppSettings settings;  // the defaults where the file gives nothing
  // Why the file was not used, for one line on standard error: a link, not
  // a regular file, too large, not of the layout (then set aside as
  // settings.ini.damaged, so nothing the user chose is thrown away).
  std::string problem;
};

KeptSettings read_settings_file(const std::filesystem::path& data_folder);

// Replaces the file (not what a link in its place names), making the
// folder, readable by the user alone.
Status write_settings_file(const std::filesystem::path& data_folder, const AppSettings& settings);

// The settings file's text for `settings`, and the settings its text gives.
std::string settings_text(const AppSettings& settings);
Result<AppSettings> settings_from_text(std::string_view text);

}  // namespace vellmark::app_settings
