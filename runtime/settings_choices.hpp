#pragma once
// The app's own settings, read from its data folder at start, as the
// choices its pages are shown with and how it lives in the session.
#include <filesystem>

#include "app_settings/app_settings.hpp"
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

// Turns running in the background on in the settings file, as the user chose
// in the app's window.
Status keep_background_on(const std::filesystem::path& data_folder);

}  // namespace vellmark::runtime
