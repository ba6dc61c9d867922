#include "common/app_config.hpp"

#include <utility>

namespace vellmark {

const RecordShape& app_config_shape() {
  static const RecordShape shape{"AppConfig", "url", "title"};
  return shape;
}

Result<AppConfig> read_app_config(int fd) {
  Result<RecordFields> read = read_record(fd, app_config_shape());
  if (!read) return Error{read.error()};
  return AppConfig{std::move(read->first), std::move(read->second)};
}

Result<AppConfig> read_app_config(std::string_view text) {
  Result<RecordFields> read = read_record(text, app_config_shape());
  if (!read) return Error{read.error()};
  return AppConfig{std::move(read->first), std::move(read->second)};
}

}  // namespace vellmark
