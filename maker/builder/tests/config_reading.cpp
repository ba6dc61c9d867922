/*
 * Reads a config file back for the tests, giving nothing unless both texts are there.
 */
#include "config_reading.hpp"

#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace vellmark::builder::testing {

std::optional<ConfigRecord> read_config(const std::filesystem::path& file) {
  const auto parsed = nlohmann::json::parse(read_file(file), nullptr, false);
  // Reading a const object with operator[] needs an existing key, so contains comes first.
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("url") ||
      !parsed.contains("title") || !parsed["url"].is_string() || !parsed["title"].is_string())
    return std::nullopt;
  return ConfigRecord{parsed["url"], parsed["title"]};
}

}  // namespace vellmark::builder::testing
