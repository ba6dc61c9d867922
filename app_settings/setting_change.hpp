#pragma once
// One setting of a site app changed as the user asked, with everything the
// change touches besides the settings file: the copy of a style sheet or
// script of the user's, the autostart entry, the zoom kept with the
// window's state. The command's `set` and the app's Settings window both
// change settings through it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app_settings/app_settings.hpp"
#include "common/result.hpp"

namespace vellmark::app_settings {

// Where one app's settings live, and what its autostart entry says.
struct SettingsPlace {
  std::filesystem::path data;                      // the app's data folder
  std::optional<std::filesystem::path> autostart;  // the user's autostart folder, when there is one
  std::filesystem::path bundle;                    // absolute
  std::string app_id;
  std::string name;
  std::string address;
};

// `current` with `key` changed to the user's `value`, or why the key does
// not take it. A style sheet or script is named by a path, made absolute
// from the current folder.
Result<AppSettings> asked_setting(const AppSettings& current, std::string_view key, std::string value);

// Keeps `changed`, whose `key` was just changed, and what goes with it: its
// content is copied from a style sheet or script of the user's (never read
// from there again), the autostart entry written or removed.
Status keep_setting(const SettingsPlace& place, const AppSettings& changed, std::string_view key);

// The settings as kept: the settings file and the zoom of the window's
// state; `problem` says why the file was not used.
struct ReadSettings {
  AppSettings settings;
  std::string problem;
};
ReadSettings read_settings(const std::filesystem::path& data_folder);

}  // namespace vellmark::app_settings
