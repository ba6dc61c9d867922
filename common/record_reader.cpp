/*
 * Turns JSON from a descriptor or from memory into two strings, without building a document tree.
 * Both read_record overloads wrap their input in a ByteStream and meet in read_from, which runs a
 * RecordReader over a Scanner. The reader looks at the first token to choose the object or the
 * array form, fills text_ by field index, and then demands the end of the input. A syntax or shape
 * failure leaves its message in the scanner, and false is passed up to read_from, which turns it
 * into an Error.
 */
#include "common/record_reader.hpp"

#include <algorithm>
#include <utility>

#include "common/byte_stream.hpp"
#include "common/json_scanner.hpp"
#include "common/value_kind.hpp"

namespace vellmark {
namespace {

using json::ByteStream;
using json::CappedText;
using json::Scanner;

class RecordReader {
 public:
  RecordReader(Scanner& in, const RecordShape& shape) : in_(in), shape_(shape) {}

  bool read() {
    int c = in_.next_token();
    bool ok;
    if (c == '{') {
      in_.consume();
      ok = read_object();
    } else if (c == '[') {
      in_.consume();
      ok = read_array();
    } else {
      std::string kind;
      // False here means the value itself could not be read; the scanner already holds that
      // message, and the type error must not replace it.
      if (!in_.describe_value(kind)) return false;
      return in_.fail(json::invalid_type(kind, "struct " + shape_.record_name));
    }
    return ok && read_end();
  }

  // Moves the texts out, so it is for one call, after read() has answered true.
  RecordFields take() { return {std::move(text_[0]), std::move(text_[1])}; }

 private:
  const std::string& field(int i) const { return i == 0 ? shape_.first_field : shape_.second_field; }

  int field_index(const CappedText& key) const {
    if (key.truncated) return -1;
    for (int i = 0; i < 2; ++i)
      if (key.text == field(i)) return i;
    return -1;
  }

  bool read_object() {
    bool seen[2] = {false, false};
    // Keys longer than any field name cannot match; no need to keep them.
    const std::size_t key_cap = std::max(shape_.first_field.size(), shape_.second_field.size()) + 1;
    int c = in_.next_token();
    if (c == '}') {
      in_.consume();
    } else {
      for (;;) {
        if (c < 0) return in_.fail(json::eof_in_object);
        in_.consume();
        if (c != '"') return in_.fail("key must be a string");
        CappedText key(key_cap);
        if (!in_.read_string(key)) return false;
        int i = field_index(key);
        // Checked before the colon and the value are read, so a repeated field fails at its key
        // and the first text is not overwritten. Unknown keys may repeat, since they have no
        // index.
        if (i >= 0 && seen[i]) return in_.fail("duplicate field `" + field(i) + "`");
        if (!in_.read_colon()) return false;
        if (i >= 0) {
          if (!read_string_value(text_[i])) return false;
          seen[i] = true;
        } else if (!in_.skip_value()) {
          return false;
        }
        const auto after = in_.after_item('}');
        if (after == json::Scanner::After::failed) return false;
        if (after == json::Scanner::After::closed) break;
        c = in_.next_token();
      }
    }
    for (int i = 0; i < 2; ++i)
      if (!seen[i]) return in_.fail("missing field `" + field(i) + "`");
    return true;
  }

  // A list closed early fails with the number of elements read: `["a"]` closes at i = 1 and gives
  // "invalid length 1".
  bool read_array() {
    for (int i = 0; i < 2; ++i) {
      bool closed = false;
      if (i > 0) {
        const auto after = in_.after_item(']');
        if (after == json::Scanner::After::failed) return false;
        closed = after == json::Scanner::After::closed;
      } else {
        const int c = in_.next_token();
        if (c < 0) return in_.fail(json::eof_in_list);
        if (c == ']') {
          in_.consume();
          closed = true;
        }
      }
      if (closed) {
        return in_.fail("invalid length " + std::to_string(i) + ", expected struct " + shape_.record_name +
                        " with 2 elements");
      }
      if (!read_string_value(text_[i])) return false;
    }
    int c = in_.next_token();
    if (c == ']') {
      in_.consume();
      return true;
    }
    if (c < 0) return in_.fail(json::eof_in_list);
    // Consuming the offending byte first puts it into the reported position. After two elements,
    // `,]` is a trailing comma, while `,"c"]` ends as trailing characters.
    in_.consume();
    if (c == ',') {
      c = in_.next_token();
      if (c < 0) return in_.fail(json::eof_in_list);
      in_.consume();
      if (c == ']') return in_.fail("trailing comma");
    }
    return in_.fail("trailing characters");
  }

  bool read_string_value(std::string& out) {
    int c = in_.next_token();
    if (c == '"') {
      in_.consume();
      return in_.read_string(out);
    }
    std::string kind;
    if (!in_.describe_value(kind)) return false;
    return in_.fail(json::invalid_type(kind, "a string"));
  }

  // A failed read also shows up as -1, so true is not final until read_from has asked
  // read_failed().
  bool read_end() {
    int c = in_.next_token();
    if (c < 0) return true;
    in_.consume();
    return in_.fail("trailing characters");
  }

  Scanner& in_;
  const RecordShape& shape_;
  std::string text_[2];
};

Result<RecordFields> read_from(ByteStream& bytes, const RecordShape& shape) {
  Scanner scanner(bytes);
  RecordReader reader(scanner, shape);
  bool ok = reader.read();
  // A failed read looks like the end of the input to the parser; the
  // system's description is the real cause.
  if (bytes.read_failed()) return Error{bytes.read_error()};
  if (!ok) return Error{scanner.error()};
  return reader.take();
}

}  // namespace

Result<RecordFields> read_record(int fd, const RecordShape& shape) {
  ByteStream bytes(fd);
  return read_from(bytes, shape);
}

Result<RecordFields> read_record(std::string_view text, const RecordShape& shape) {
  ByteStream bytes(text);
  return read_from(bytes, shape);
}

}  // namespace vellmark
