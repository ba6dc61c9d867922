#pragma once
// An app that Vellmark made on this account, as its launcher entry and its
// bundle tell it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::made_apps {

// Far above any runtime executable we build; a larger file is not one.
inline constexpr std::size_t runtime_file_limit = 64 * 1024 * 1024;

enum class AppState {
  ok,       // the entry matches the bundle
  running,  // the app runs now (its start made the entry match the bundle)
  moved,    // the entry no longer matches the bundle; its next start refreshes it
  missing,  // the bundle is gone
};

// "ok", "running", "moved", "missing": the words `vellmark list` prints.
std::string_view state_name(AppState state);

struct MadeApp {
  std::string name;
  std::string address;
  std::string id;         // the desktop's id: the launcher file's name without ".desktop"
  std::string bundle_id;  // the bundle's identifier, which names its site-data folders
  std::filesystem::path bundle;
  std::filesystem::path entry;
  AppState state = AppState::missing;
  std::optional<std::string> runtime_version;  // from the bundle's runtime; nothing when unknown
  bool runtime_current = false;                // byte for byte this Vellmark's runtime
  std::uintmax_t data_bytes = 0;               // site data and cache, as allocated on disk
};

}  // namespace vellmark::made_apps
