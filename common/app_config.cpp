/*
 * Turns the bytes of a config.json into an AppConfig and judges its values. Both readers pass the
 * same shape to read_record and differ only in where the bytes come from. Neither looks at lengths
 * or the scheme; that takes a call of check_app_config on the result.
 */
#include "common/app_config.hpp"

#include <string_view>
#include <utility>

#include "common/app_limits.hpp"
#include "common/ascii_case.hpp"

namespace vellmark {

const RecordShape& app_config_shape() {
  // The order counts: the readers below take the first field as the address and the second as the
  // title.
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

namespace {

bool has_web_scheme(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = address.substr(0, colon);
  return (equal_ignoring_ascii_case(scheme, "http") || equal_ignoring_ascii_case(scheme, "https")) &&
         address.substr(colon + 1).starts_with("//");
}

// UTF-8 characters: every byte but a continuation byte starts one.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  // Continuation bytes have the top bits 10: "é" is c3 a9 and counts once.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
  return count;
}

}  // namespace

Status check_app_config(const AppConfig& config) {
  if (config.url.size() > longest_app_address) {
    return Error{"the address is longer than " + std::to_string(longest_app_address) + " bytes"};
  }
  if (!has_web_scheme(config.url)) return Error{"the address is not an http or https address"};
  if (characters(config.title) > longest_app_name) {
    return Error{"the title is longer than " + std::to_string(longest_app_name) + " characters"};
  }
  return Status::ok();
}

}  // namespace vellmark
