#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vellmark::testing_support {

// A file in the test's temporary folder holding the given bytes, opened for
// reading; removed again at the end of the test.
class TempFile {
 public:
  TempFile() {
    path_ = ::testing::TempDir() + "record_reader_XXXXXX";
    int fd = ::mkstemp(path_.data());
    if (fd < 0) ADD_FAILURE() << "mkstemp failed for " << path_;
    ::close(fd);
  }
  explicit TempFile(std::string_view bytes) : TempFile() { append(bytes); }
  ~TempFile() {
    if (read_fd_ >= 0) ::close(read_fd_);
    ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void append(std::string_view bytes) {
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND);
    while (!bytes.empty()) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n <= 0) {
        ADD_FAILURE() << "write failed for " << path_;
        break;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
  }

  // A fresh descriptor at offset 0, owned by this object.
  int open_for_reading() {
    if (read_fd_ >= 0) ::close(read_fd_);
    read_fd_ = ::open(path_.c_str(), O_RDONLY);
    return read_fd_;
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int read_fd_ = -1;
};

}  // namespace vellmark::testing_support
