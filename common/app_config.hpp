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

}  // namespace vellmark
