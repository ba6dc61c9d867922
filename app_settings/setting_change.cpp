#include "app_settings/setting_change.hpp"

#include <algorithm>

#include "app_settings/settings_file.hpp"
#include "common/file_io.hpp"
#include "common/key_file.hpp"
#include "desktop/autostart.hpp"

namespace vellmark::app_settings {

namespace {

namespace fs = std::filesystem;

constexpr const char* window_file = "window.ini";
constexpr const char* window_group = "window";
constexpr ReplaceOptions private_file{
    .mode = fs::perms::owner_read | fs::perms::owner_write, .make_folders = true, .sync = true};

// The copies of the user's own files that the app adds to its pages.
fs::path user_copy(const fs::path& data_folder, std::string_view key) {
  return data_folder / (key == "style-sheet" ? style_sheet_copy : script_copy);
}

// The page's zoom is kept with the window's state, where the window keeps it.
double kept_zoom(const fs::path& data_folder) {
  const auto text = read_file(data_folder / window_file, largest_user_file, FinalLink::refuse);
  if (!text) return 1.0;
  const auto file = parse_key_file(*text);
  if (!file) return 1.0;
  for (const KeyFileGroup& group : *file) {
    if (group.name != window_group) continue;
    if (const std::string* zoom = group.find("zoom")) {
      if (auto with = with_setting(AppSettings{}, "zoom", *zoom)) return with->zoom;
    }
  }
  return 1.0;
}

Status keep_zoom(const fs::path& data_folder, double zoom) {
  KeyFile file;
  if (const auto text = read_file(data_folder / window_file, largest_user_file, FinalLink::refuse)) {
    if (auto read = parse_key_file(*text)) file = std::move(*read);
  }
  auto group = std::find_if(file.begin(), file.end(), [](const KeyFileGroup& g) { return g.name == window_group; });
  if (group == file.end()) group = file.insert(file.end(), KeyFileGroup{window_group, {}});
  std::erase_if(group->entries, [](const auto& entry) { return entry.first == "zoom"; });
  AppSettings zoomed;
  zoomed.zoom = zoom;
  group->entries.emplace_back("zoom", setting_text(zoomed, "zoom"));
  return replace_file(data_folder / window_file, write_key_file(file), private_file);
}

Status copy_user_file(const fs::path& data_folder, std::string_view key, const std::string& value) {
  const fs::path copy = user_copy(data_folder, key);
  if (value == "none") {
    std::error_code ignored;
    fs::remove(copy, ignored);
    return Status::ok();
  }
  const auto content = read_file(value, largest_user_file);
  if (!content) return Error{"cannot read " + value + ": " + content.error()};
  return replace_file(copy, *content, private_file);
}

}  // namespace

ReadSettings read_settings(const fs::path& data_folder) {
  KeptSettings kept = read_settings_file(data_folder);
  kept.settings.zoom = kept_zoom(data_folder);
  return {std::move(kept.settings), std::move(kept.problem)};
}

Result<AppSettings> asked_setting(const AppSettings& current, std::string_view key, std::string value) {
  // A file of the user's is named as the app would name it, from here.
  if ((key == "style-sheet" || key == "script") && value != "none" && !value.empty()) {
    value = fs::absolute(value).lexically_normal().string();
  }
  return with_setting(current, key, value);
}

Status keep_setting(const SettingsPlace& place, const AppSettings& changed, std::string_view key) {
  if (key == "style-sheet" || key == "script") {
    const std::string& file = key == "style-sheet" ? changed.style_sheet : changed.script;
    if (Status copied = copy_user_file(place.data, key, file.empty() ? "none" : file); !copied) return copied;
  }
  if (key == "start-at-login") {
    if (!place.autostart) return Error{"cannot find your autostart folder"};
    Status done = changed.start_at_login ? desktop::write_autostart_entry(*place.autostart, place.bundle, place.app_id,
                                                                          place.name, place.address)
                                         : desktop::remove_autostart_entry(*place.autostart, place.app_id);
    if (!done) return done;
  }
  return key == "zoom" ? keep_zoom(place.data, changed.zoom) : write_settings_file(place.data, changed);
}

}  // namespace vellmark::app_settings
