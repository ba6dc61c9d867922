/*
 * Opens a file, hands the descriptor to read_app_config and copies out the address and title; a
 * failed open and a failed read both give nullopt.
 */
#include "config_reading.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "common/app_config.hpp"

namespace vellmark::builder::testing {

std::optional<ConfigRecord> read_config(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const auto result = read_app_config(fd);
  ::close(fd);
  if (!result) return std::nullopt;
  return ConfigRecord{result->url, result->title};
}

}  // namespace vellmark::builder::testing
