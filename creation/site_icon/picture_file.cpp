/*
 * Stores bytes in a new temporary file whose life is tied to a PictureFile. The object takes over
 * the path before the first byte is written, so a failed write removes the file as well.
 */
#include "picture_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace vellmark::site_icon {

Result<PictureFile> PictureFile::write(std::string_view bytes) {
  std::error_code error;
  const auto folder = std::filesystem::temp_directory_path(error);
  if (error) return Error{"no temporary folder: " + error.message()};
  // mkostemps creates the file with mode 0600 and a name no one else has.
  std::string name = (folder / "vellmark-icon-XXXXXX.png").string();
  // The 4 is the length of ".png" after the X's, which are replaced inside `name` itself.
  const int fd = mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) return Error{"cannot create a file in " + folder.string() + ": " + std::strerror(errno)};
  PictureFile file{std::filesystem::path(name)};
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // The reason is taken before close, which may change errno.
      const std::string reason = written < 0 ? std::strerror(errno) : "nothing written";
      ::close(fd);
      return Error{"cannot write " + name + ": " + reason};
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::close(fd) != 0) return Error{"cannot write " + name + ": " + std::strerror(errno)};
  return file;
}

// A moved-from path has no guaranteed value, so it is cleared to keep the other destructor from
// removing the file.
PictureFile::PictureFile(PictureFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

PictureFile::~PictureFile() {
  if (path_.empty()) return;
  // With an error code, remove reports a failure without throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace vellmark::site_icon
