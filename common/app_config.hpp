#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/record_reader.hpp"

namespace vellmark {

// What a generated application shows: the address of its window and the
// window's title, both exactly as stored in config.json.
struct AppConfig {
  std::string url;
  std::string title;
};

const RecordShape& app_config_shape();

// Far above any config.json the maker writes (an address and a title); a
// larger file is not one of ours and is not loaded.
inline constexpr std::size_t app_config_limit = 1 << 20;

// Reads config.json from an open file (from its current offset; `fd` stays open).
Result<AppConfig> read_app_config(int fd);

// The same from its bytes, as read_file gives them.
Result<AppConfig> read_app_config(std::string_view text);

// Whether a window can show what the file says: an http or https address
// and a title within the lengths an app is made with (common/app_limits.hpp).
// The error says what is wrong.
Status check_app_config(const AppConfig& config);

}  // namespace vellmark
