#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellmark::json {

// Where reading stopped: 1-based line; the column counts the bytes of that
// line read so far, so it names the last byte read (0 right after a line feed
// or before the first byte).
struct TextPosition {
  std::uint64_t line = 1;
  std::uint64_t column = 0;
};

// Bytes in order from an open file (through a fixed 8192-byte buffer) or from
// text in memory (read in place). Keeps the position for error messages: the
// caller reports each line feed it consumes.
class ByteStream {
 public:
  static constexpr std::size_t buffer_size = 8192;

  explicit ByteStream(int fd);
  explicit ByteStream(std::string_view text);
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // The next byte without consuming it, or -1 at the end (or a read failure).
  int peek() {
    if (pos_ == end_ && !refill()) return -1;
    return *pos_;
  }
  // Consumes the byte that peek() just returned.
  void advance() { ++pos_; }
  // Call after consuming a line feed.
  void start_line() {
    ++line_;
    line_start_ = offset();
  }

  // Direct access to the bytes buffered so far, for scanning runs in bulk.
  const unsigned char* cursor() const { return pos_; }
  const unsigned char* limit() const { return end_; }
  void move_to(const unsigned char* p) { pos_ = p; }
  // Makes more bytes available once the buffer is used up; false at the end.
  bool refill();

  TextPosition position() const { return {line_, offset() - line_start_}; }
  bool read_failed() const { return !read_error_.empty(); }
  const std::string& read_error() const { return read_error_; }

 private:
  std::uint64_t offset() const { return consumed_before_ + static_cast<std::uint64_t>(pos_ - start_); }

  int fd_ = -1;
  const unsigned char* start_ = nullptr;
  const unsigned char* pos_ = nullptr;
  const unsigned char* end_ = nullptr;
  std::uint64_t consumed_before_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t line_start_ = 0;
  std::string read_error_;
  std::array<unsigned char, buffer_size> buffer_;
};

}  // namespace vellmark::json
