#include "common/app_config.hpp"

#include <utility>

namespace vellmark {

const RecordShape& app_config_shape() {
  static const RecordShape shape{"AppConfig", "url", "title"};
  return shape;
}

AppConfigResult read_app_config(int fd) {
  RecordResult read = read_record(fd, app_config_shape());
  if (!read) return {std::nullopt, std::move(read.error)};
  return {AppConfig{std::move(read.value->first), std::move(read.value->second)}, {}};
}

}  // namespace vellmark
