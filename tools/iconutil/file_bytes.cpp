/*
 * Loads a whole file under a byte limit, and replaces a file by writing a sibling and renaming it
 * over the target. Both report a failed system call as the text of errno, which has to be taken
 * before a later call can change it.
 */
#include "file_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/file_descriptor.hpp"

namespace vellmark::tools {
namespace {

std::string errno_text() { return std::strerror(errno); }

}  // namespace

FileBytes read_file_bytes(const std::filesystem::path& path, std::size_t limit) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return {std::nullopt, errno_text()};
  const std::string too_large = "larger than " + std::to_string(limit) + " bytes";
  struct stat info {};
  // Only a regular file's size is trusted for an early refusal; a pipe, or a failed fstat, falls
  // through to the counting below.
  if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > limit) {
    return {std::nullopt, too_large};
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {std::nullopt, errno_text()};
    }
    if (got == 0) break;
    // Subtracting cannot wrap, since bytes never grows past limit; with limit 3, a first read of 4
    // is refused because 4 > 3 - 0.
    if (static_cast<std::size_t>(got) > limit - bytes.size()) return {std::nullopt, too_large};
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return {std::move(bytes), {}};
}

std::optional<std::string> replace_file_bytes(const std::filesystem::path& path, std::string_view bytes) {
  // The temporary name must live in the target's folder for rename to be
  // atomic; O_EXCL keeps us from reusing someone else's file. Mode 0666 lets
  // the umask decide the final permissions, as for any new file.
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = path;
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another attempt.
    if (fd < 0 && errno != EEXIST) return errno_text();
  }
  if (fd < 0) return errno_text();
  FileDescriptor file(fd);
  // Closing comes before the rename, so an error reported by close still leaves the target
  // untouched.
  if (!write_all(file.get(), bytes) || !file.close() || ::rename(temporary.c_str(), path.c_str()) != 0) {
    // The text is saved first because unlink may overwrite errno.
    std::string error = errno_text();
    ::unlink(temporary.c_str());
    return error;
  }
  return std::nullopt;
}

}  // namespace vellmark::tools
