#pragma once
// Reads a written config.json back through the site-app runtime's own reader.
#include <filesystem>
#include <optional>
#include <string>

namespace vellmark::builder::testing {

struct ConfigRecord {
  std::string url;
  std::string title;
};

std::optional<ConfigRecord> read_config(const std::filesystem::path& file);

}  // namespace vellmark::builder::testing
