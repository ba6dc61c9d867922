#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace vellmark {

// A JSON record of two required string fields, e.g. {"AppConfig", "url", "title"}.
// The names appear in error messages ("missing field `url`",
// "expected struct AppConfig").
struct RecordShape {
  std::string record_name;
  std::string first_field;
  std::string second_field;
};

// The two fields' texts, in the shape's order.
struct RecordFields {
  std::string first;
  std::string second;
};

// Reads one record: an object holding both fields (in any order, other
// members ignored) or an array of exactly the two strings, first field
// first. Only whitespace may follow. Syntax and shape errors end with
// " at line L column C" (the last byte read; columns count bytes).
//
// Reads `fd` from its current offset to its end through an 8192-byte buffer;
// memory use does not depend on the input beyond the two texts. A failing
// read answers the system's description of the error. `fd` stays open.
Result<RecordFields> read_record(int fd, const RecordShape& shape);

// The same rules on bytes already in memory.
Result<RecordFields> read_record(std::string_view text, const RecordShape& shape);

}  // namespace vellmark
