#include "common/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>

#include "common/file_descriptor.hpp"
#include "common/hex.hpp"

namespace vellmark {

namespace {

namespace fs = std::filesystem;

std::string errno_text(int error) { return std::generic_category().message(error); }

// A name unlikely to be in use; exclusive creation makes a clash harmless,
// it only costs another try. Starting with a dot keeps half-written files
// out of the way of programs that watch the folder for "*.desktop" or
// "*.png".
fs::path temporary_name(const fs::path& folder, unsigned attempt) {
  const int marker = 0;  // its address differs between processes
  std::uint64_t value = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  value ^= reinterpret_cast<std::uintptr_t>(&marker) * 0x9e3779b97f4a7c15ULL;
  value ^= static_cast<std::uint64_t>(attempt) << 56;
  std::string name = ".vellmark-";
  append_hex(name, value, 16);
  return folder / (name + ".tmp");
}

// Reads `fd` to its end, or fails once more than `limit` bytes came.
Result<std::string> read_to_end(int fd, std::size_t limit) {
  const std::string too_large = "larger than " + std::to_string(limit) + " bytes";
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > limit) {
    return Error{too_large};
  }
  std::string bytes;
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error{errno_text(errno)};
    }
    if (got == 0) return bytes;
    if (static_cast<std::size_t>(got) > limit - bytes.size()) return Error{too_large};
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

Result<std::size_t> read_file_into(const fs::path& path, std::size_t limit, char* buffer) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return Error{errno_text(errno)};
  const std::string too_large = "larger than " + std::to_string(limit) + " bytes";
  struct stat info {};
  if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > limit) {
    return Error{too_large};
  }
  // Room for one byte past the limit: a file that grew past it is seen to.
  std::size_t size = 0;
  while (size <= limit) {
    const ssize_t got = ::read(file.get(), buffer + size, limit + 1 - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error{errno_text(errno)};
    }
    if (got == 0) return size;
    size += static_cast<std::size_t>(got);
  }
  return Error{too_large};
}

Result<std::string> read_file(const fs::path& path, std::size_t limit) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return Error{errno_text(errno)};
  return read_to_end(file.get(), limit);
}

Status replace_file(const fs::path& path, std::string_view bytes, const ReplaceOptions& options) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code error;
  if (options.make_folders) {
    fs::create_directories(folder, error);
    if (error) return Error{"cannot create the folder " + folder.string() + ": " + error.message()};
  }

  fs::path temporary;
  FileDescriptor file(-1);
  for (unsigned attempt = 0; !file.valid() && attempt < 16; ++attempt) {
    temporary = temporary_name(folder, attempt);
    file = FileDescriptor(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.valid() && errno != EEXIST) return Error{"cannot write in " + folder.string() + ": " + errno_text(errno)};
  }
  if (!file.valid()) return Error{"cannot find a free temporary name in " + folder.string()};

  std::string failure;
  if (!write_all(file.get(), bytes) || (options.sync && ::fsync(file.get()) != 0)) {
    failure = "cannot write " + path.string() + ": " + errno_text(errno);
  }
  // Closing reports delayed write errors.
  if (!file.close() && failure.empty()) failure = "cannot write " + path.string() + ": " + errno_text(errno);
  if (failure.empty()) {
    fs::permissions(temporary, options.mode, fs::perm_options::replace, error);
    if (error) failure = "cannot set the mode of " + path.string() + ": " + error.message();
  }
  if (failure.empty()) {
    fs::rename(temporary, path, error);
    if (error) failure = "cannot replace " + path.string() + ": " + error.message();
  }
  if (!failure.empty()) {
    fs::remove(temporary, error);
    return Error{failure};
  }
  return Status::ok();
}

Status copy_file_keeping_mode(const fs::path& from, const fs::path& to) {
  FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!source.valid() || ::fstat(source.get(), &info) != 0) {
    return Error{"cannot read " + from.string() + ": " + errno_text(errno)};
  }
  FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!target.valid()) return Error{"cannot write " + to.string() + ": " + errno_text(errno)};

  std::string failure;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failure = "cannot read " + from.string() + ": " + errno_text(errno);
    if (got <= 0) break;
    if (!write_all(target.get(), std::string_view(buffer, static_cast<std::size_t>(got)))) {
      failure = "cannot write " + to.string() + ": " + errno_text(errno);
      break;
    }
  }
  if (failure.empty() && ::fchmod(target.get(), info.st_mode & 07777) != 0) {
    failure = "cannot set the mode of " + to.string() + ": " + errno_text(errno);
  }
  if (!target.close() && failure.empty()) failure = "cannot write " + to.string() + ": " + errno_text(errno);
  if (!failure.empty()) {
    ::unlink(to.c_str());
    return Error{failure};
  }
  return Status::ok();
}

}  // namespace vellmark
