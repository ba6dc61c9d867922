#include "file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_descriptor.hpp"

// Every descriptor is opened close-on-exec: the maker starts tools and the
// opener while other threads may be writing, and no child should hold a
// bundle file open.
namespace vellmark::builder {

namespace {

// Reads `fd` to its end into `out`; false on a read error.
bool read_all(int fd, std::string& out) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    out.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

bool copy_with_permissions(const std::filesystem::path& from, const std::filesystem::path& to) {
  FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!source.valid() || ::fstat(source.get(), &info) != 0) return false;
  FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!target.valid()) return false;

  bool copied = true;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    if (!write_all(target.get(), std::string_view(buffer, static_cast<std::size_t>(got)))) {
      copied = false;
      break;
    }
  }
  // The mode is set outright, so the process umask cannot strip execute bits
  // from the runtime copy.
  copied = copied && ::fchmod(target.get(), info.st_mode & 07777) == 0;
  copied = target.close() && copied;
  // A file cut short (a full disk) must not pass for a whole one: a runtime
  // missing its end would start and crash.
  if (!copied) ::unlink(to.c_str());
  return copied;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
  FileDescriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  std::string content;
  if (!in.valid() || !read_all(in.get(), content)) return std::nullopt;
  return content;
}

bool write_whole_file(const std::filesystem::path& file, std::string_view content) {
  FileDescriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!out.valid()) return false;
  const bool written = write_all(out.get(), content);
  return out.close() && written;
}

}  // namespace vellmark::builder
