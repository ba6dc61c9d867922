#pragma once

#include <string>

#include "common/record_reader.hpp"

namespace vellmark {

// What a generated application shows: the address of its window and the
// window's title, both exactly as stored in config.json.
struct AppConfig {
  std::string url;
  std::string title;
};

const RecordShape& app_config_shape();

// Reads config.json from an open file (from its current offset; `fd` stays open).
Result<AppConfig> read_app_config(int fd);

// Whether a window can show what the file says: an http or https address
// and a title within the lengths an app is made with (common/app_limits.hpp).
// The error says what is wrong.
Status check_app_config(const AppConfig& config);

}  // namespace vellmark
