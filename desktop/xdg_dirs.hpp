#pragma once
// The per-user folders of the XDG Base Directory rules, and where a site app
// keeps its web data and cache inside them.
#include <filesystem>
#include <optional>
#include <string_view>

namespace vellmark::desktop {

struct XdgDirs {
  std::filesystem::path data_home;
  std::filesystem::path cache_home;
};

// An XDG variable counts only when it holds an absolute path; otherwise the
// folder is $HOME/.local/share or $HOME/.cache. Nothing when a folder needs
// $HOME and it is unset, empty or relative. Null pointers stand for unset
// variables.
std::optional<XdgDirs> xdg_dirs(const char* home, const char* data_home_env, const char* cache_home_env);

// The same from HOME, XDG_DATA_HOME and XDG_CACHE_HOME of this process.
std::optional<XdgDirs> xdg_dirs_from_environment();

struct SiteDataFolders {
  std::filesystem::path data;
  std::filesystem::path cache;
};

// <data_home>/vellmark/apps/<name> and <cache_home>/vellmark/apps/<name>,
// with the name from data_folder_name.
SiteDataFolders site_data_folders(const XdgDirs& dirs, std::string_view app_id);

}  // namespace vellmark::desktop
