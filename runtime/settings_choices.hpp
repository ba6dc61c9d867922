#pragma once
// The app's own settings, read from its data folder at start, as the
// choices its pages are shown with and how it lives in the session.
#include <filesystem>
#include <string>
#include <vector>

#include "app_settings/app_settings.hpp"
#include "app_settings/setting_change.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace vellmark::runtime {

// A settings file that cannot be used is said on standard error, and the
// defaults stand.
app_settings::AppSettings read_app_settings(const std::filesystem::path& data_folder);

shell::PageChoices page_choices(const std::filesystem::path& data_folder, const app_settings::AppSettings& settings);

// Hidden at start only when started with the session and running in the
// background: an app that ends with its window must show one.
shell::SessionConduct session_conduct(const app_settings::AppSettings& settings, bool at_login);

// The Settings window's rows for `settings`, in the command's order; the
// zoom is the window's own (its View menu).
std::vector<shell::SettingsField> settings_fields(const app_settings::AppSettings& settings);

// Changes one setting from the Settings window as `vellmark set` does, and
// says when it applies: the app reads its settings when it starts, and its
// start at login is the desktop's.
Result<std::string> change_from_window(const app_settings::SettingsPlace& place, const std::string& app_name,
                                       const std::string& key, const std::string& value);

// Turns running in the background on in the settings file, as the user chose
// in the app's window.
Status keep_background_on(const std::filesystem::path& data_folder);

}  // namespace vellmark::runtime
