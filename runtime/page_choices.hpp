#pragma once
// The app's own settings, read from its data folder at start, as the
// choices its pages are shown with.
#include <filesystem>

#include "shell/app.hpp"

namespace vellmark::runtime {

// A settings file that cannot be used is said on standard error, and the
// engine's defaults stand.
shell::PageChoices page_choices(const std::filesystem::path& data_folder);

}  // namespace vellmark::runtime
