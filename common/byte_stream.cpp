/*
 * Supplies a reader with bytes from a descriptor, one buffer at a time, or from text in memory.
 */
#include "common/byte_stream.hpp"

#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace vellmark::json {

ByteStream::ByteStream(int fd) : fd_(fd) { start_ = pos_ = end_ = buffer_.data(); }

// The text is not copied and must outlive the stream. fd_ stays -1, which makes refill stop at its
// end.
ByteStream::ByteStream(std::string_view text) {
  start_ = pos_ = reinterpret_cast<const unsigned char*>(text.data());
  end_ = start_ + text.size();
}

bool ByteStream::refill() {
  if (pos_ != end_) return true;
  if (fd_ < 0 || read_failed()) return false;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      // Must come before the pointers are reset, as offset() is worked out from them.
      consumed_before_ = offset();
      start_ = pos_ = buffer_.data();
      end_ = start_ + n;
      return true;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    read_error_ = std::strerror(errno);
    return false;
  }
}

}  // namespace vellmark::json
