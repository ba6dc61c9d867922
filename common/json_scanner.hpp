#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/byte_stream.hpp"

namespace vellmark::json {

struct NumberText;

// Messages both readers give for input that ends inside a container.
inline constexpr std::string_view eof_in_object = "EOF while parsing an object";
inline constexpr std::string_view eof_in_list = "EOF while parsing a list";

// A decoded string kept only up to `cap` bytes: object keys compared against
// field names, and strings quoted in error messages.
struct CappedText {
  explicit CappedText(std::size_t cap) : cap(cap) {}
  std::size_t cap;
  std::string text;
  bool truncated = false;
};

// JSON tokens over a ByteStream. Every reading call answers false on failure
// and leaves the message, with the position where reading stopped, in error().
class Scanner {
 public:
  explicit Scanner(ByteStream& in) : in_(in) {}

  // Skips whitespace and answers the next byte without consuming it, or -1
  // at the end of the input.
  int next_token();
  // Consumes the byte that next_token() answered.
  void consume() { in_.advance(); }

  // The rest of a string whose opening quote was consumed.
  bool read_string(std::string& out);
  bool read_string(CappedText& out);
  bool skip_string();
  // A ":" between a key and its value.
  bool read_colon();

  // What follows a member of an object or an element of a list whose
  // closing bracket is `close` ('}' or ']'): the bracket, consumed, or a
  // comma, consumed, with the next member or element at the next token. A
  // comma right before the bracket is a "trailing comma".
  enum class After { closed, another, failed };
  After after_item(char close);

  // Reads past one whole value of any type and nesting depth, storing
  // nothing. Starts at the next token.
  bool skip_value();

  // Reads the value at the next token only as far as needed to name its
  // kind for an "invalid type" message: "null", "boolean `true`",
  // "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
  bool describe_value(std::string& kind);

  // Records `message` at the current position; always false.
  bool fail(std::string_view message);
  const std::string& error() const { return error_; }

 private:
  template <class Sink>
  bool read_string_into(Sink& sink);
  template <class Sink>
  bool read_escape(Sink& sink);
  template <class Sink>
  bool read_multibyte(int lead, Sink& sink);
  bool read_hex4(unsigned& code);
  bool read_number(NumberText* number);
  bool read_literal(std::string_view rest);
  bool read_member_key(int c);

  ByteStream& in_;
  std::string error_;
};

}  // namespace vellmark::json
