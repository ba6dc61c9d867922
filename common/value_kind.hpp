#pragma once
// How an error text names a value of the wrong type. One wording for every
// reader of JSON in both programs: the configuration and manifest reader and
// the command bridge.
#include <string>
#include <string_view>

namespace vellmark::json {

inline constexpr std::string_view null_kind = "null";
inline constexpr std::string_view sequence_kind = "sequence";
inline constexpr std::string_view map_kind = "map";

inline std::string boolean_kind(bool value) { return value ? "boolean `true`" : "boolean `false`"; }
inline std::string integer_kind(std::string_view digits) { return "integer `" + std::string(digits) + "`"; }
inline std::string float_kind(std::string_view text) { return "floating point `" + std::string(text) + "`"; }
inline std::string string_kind(std::string_view quoted) { return "string " + std::string(quoted); }

// "invalid type: integer `5`, expected a string"
inline std::string invalid_type(std::string_view kind, std::string_view expected) {
  return "invalid type: " + std::string(kind) + ", expected " + std::string(expected);
}

}  // namespace vellmark::json
