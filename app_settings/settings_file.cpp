#include "app_settings/settings_file.hpp"

#include <sys/stat.h>

#include <system_error>

#include "common/file_io.hpp"
#include "common/key_file.hpp"

namespace vellmark::app_settings {

namespace fs = std::filesystem;

namespace {

constexpr const char* group_name = "settings";
// Far above the eight short values the file holds.
constexpr std::size_t largest_settings_file = 64 * 1024;

bool name_taken(const fs::path& candidate) {
  std::error_code error;
  return fs::symlink_status(candidate, error).type() != fs::file_type::not_found;
}

}  // namespace

std::string settings_text(const AppSettings& settings) {
  KeyFileGroup group{group_name, {}};
  for (auto& [key, value] : entries_of(settings)) group.entries.emplace_back(key, value);
  return write_key_file({group});
}

Result<AppSettings> settings_from_text(std::string_view text) {
  auto file = parse_key_file(text);
  if (!file) return Error{file.error()};
  Entries entries;
  for (const KeyFileGroup& group : *file) {
    if (group.name == group_name) entries.insert(entries.end(), group.entries.begin(), group.entries.end());
  }
  return settings_from_entries(entries);
}

KeptSettings read_settings_file(const fs::path& data_folder) {
  const fs::path path = data_folder / settings_file_name;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (status.type() == fs::file_type::not_found) return {};
  auto text = read_file(path, largest_settings_file, FinalLink::refuse);
  if (!text) return {AppSettings{}, std::string(settings_file_name) + " is not read: " + text.error()};
  Result<AppSettings> settings = settings_from_text(*text);
  if (settings) return {std::move(*settings), ""};
  const fs::path aside = set_aside_name(path, name_taken);
  fs::rename(path, aside, error);
  return {AppSettings{}, std::string(settings_file_name) + " was damaged (" + settings.error() + ")" +
                             (error ? ": it could not be set aside: " + error.message()
                                    : ": it is set aside as " + aside.filename().string())};
}

Status write_settings_file(const fs::path& data_folder, const AppSettings& settings) {
  return replace_file(data_folder / settings_file_name, settings_text(settings),
                      {.mode = fs::perms::owner_read | fs::perms::owner_write, .make_folders = true, .sync = true});
}

}  // namespace vellmark::app_settings
