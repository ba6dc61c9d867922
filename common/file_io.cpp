#include "common/file_io.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <utility>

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
std::string temporary_name(unsigned attempt) {
  const int marker = 0;  // its address differs between processes
  std::uint64_t value = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  value ^= reinterpret_cast<std::uintptr_t>(&marker) * 0x9e3779b97f4a7c15ULL;
  value ^= static_cast<std::uint64_t>(attempt) << 56;
  std::string name = ".vellmark-";
  append_hex(name, value, 16);
  return name + ".tmp";
}

std::string too_large_text(std::size_t limit) { return "larger than " + std::to_string(limit) + " bytes"; }

// Opens a file to read it whole: never waiting at the open (a FIFO's open
// waits for a writer), and only a regular file that is not over `limit` by
// its size.
Result<FileDescriptor> open_to_read(int folder, const fs::path& path, std::size_t limit, FinalLink link) {
  const int no_follow = link == FinalLink::refuse ? O_NOFOLLOW : 0;
  FileDescriptor file(::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | no_follow));
  if (!file.valid()) {
    const int failure = errno;
    struct stat info {};
    if (failure == ELOOP && link == FinalLink::refuse &&
        ::fstatat(folder, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
      return Error{"a symbolic link, not followed"};
    }
    return Error{errno_text(failure)};
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return Error{errno_text(errno)};
  if (S_ISDIR(info.st_mode)) return Error{errno_text(EISDIR)};
  if (!S_ISREG(info.st_mode)) return Error{"not a regular file"};
  if (static_cast<std::uint64_t>(info.st_size) > limit) return Error{too_large_text(limit)};
  return file;
}

}  // namespace

MappedFile::~MappedFile() {
  if (address_ != nullptr) ::munmap(address_, size_);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Result<MappedFile> map_file(int file, std::size_t limit) {
  struct stat info {};
  if (::fstat(file, &info) != 0) return Error{errno_text(errno)};
  if (!S_ISREG(info.st_mode)) return Error{"not a regular file"};
  if (info.st_size <= 0) return Error{"empty"};
  if (static_cast<std::uint64_t>(info.st_size) > limit) return Error{too_large_text(limit)};
  const auto size = static_cast<std::size_t>(info.st_size);
  // Populated now: one call instead of a fault per few pages.
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file, 0);
  if (address == MAP_FAILED) return Error{errno_text(errno)};
  return MappedFile(address, size);
}

Result<std::size_t> read_file_into(const fs::path& path, std::size_t limit, char* buffer, FinalLink link) {
  Result<FileDescriptor> file = open_to_read(AT_FDCWD, path, limit, link);
  if (!file) return Error{file.error()};
  // Room for one byte past the limit: a file that grew past it, or one
  // whose size says nothing (/proc), is seen to.
  std::size_t size = 0;
  while (size <= limit) {
    const ssize_t got = ::read(file->get(), buffer + size, limit + 1 - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error{errno_text(errno)};
    }
    if (got == 0) return size;
    size += static_cast<std::size_t>(got);
  }
  return Error{too_large_text(limit)};
}

Result<std::string> read_file(const fs::path& path, std::size_t limit, FinalLink link) {
  return read_file_at(AT_FDCWD, path, limit, link);
}

Result<std::string> read_file_at(int folder, const fs::path& path, std::size_t limit, FinalLink link) {
  Result<FileDescriptor> file = open_to_read(folder, path, limit, link);
  if (!file) return Error{file.error()};
  struct stat info {};
  std::string bytes;
  if (::fstat(file->get(), &info) == 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file->get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error{errno_text(errno)};
    }
    if (got == 0) return bytes;
    if (static_cast<std::size_t>(got) > limit - bytes.size()) return Error{too_large_text(limit)};
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

Status replace_file(const fs::path& path, std::string_view bytes, const ReplaceOptions& options) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code error;
  if (options.make_folders) {
    fs::create_directories(folder, error);
    if (error) return Error{"cannot create the folder " + folder.string() + ": " + error.message()};
  }
  FileDescriptor opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!opened.valid()) return Error{"cannot write in " + folder.string() + ": " + errno_text(errno)};
  return replace_file_at(opened.get(), path.filename().string(), bytes, options, path);
}

Status replace_file_at(int folder, const std::string& name, std::string_view bytes, const ReplaceOptions& options,
                       const fs::path& shown) {
  const fs::path shown_folder = shown.has_parent_path() ? shown.parent_path() : fs::path(".");
  std::string temporary;
  FileDescriptor file(-1);
  for (unsigned attempt = 0; !file.valid() && attempt < 16; ++attempt) {
    temporary = temporary_name(attempt);
    file = FileDescriptor(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.valid() && errno != EEXIST) {
      return Error{"cannot write in " + shown_folder.string() + ": " + errno_text(errno)};
    }
  }
  if (!file.valid()) return Error{"cannot find a free temporary name in " + shown_folder.string()};

  std::string failure;
  // The mode before the bytes, so that the flush below covers both.
  if (::fchmod(file.get(), static_cast<mode_t>(options.mode)) != 0) {
    failure = "cannot set the mode of " + shown.string() + ": " + errno_text(errno);
  }
  if (failure.empty() && (!write_all(file.get(), bytes) || (options.sync && ::fsync(file.get()) != 0))) {
    failure = "cannot write " + shown.string() + ": " + errno_text(errno);
  }
  // Closing reports delayed write errors.
  if (!file.close() && failure.empty()) failure = "cannot write " + shown.string() + ": " + errno_text(errno);
  // A rename replaces whatever has the name, a link included, and never
  // writes into what a link names.
  if (failure.empty() && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    failure = "cannot replace " + shown.string() + ": " + errno_text(errno);
  }
  if (!failure.empty()) {
    ::unlinkat(folder, temporary.c_str(), 0);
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
  // Written only where the caller's own folder has the file: a link in its
  // place is refused, not written through.
  FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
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

std::filesystem::path set_aside_name(const std::filesystem::path& file, bool (*taken)(const std::filesystem::path&)) {
  std::filesystem::path name = file.string() + ".damaged";
  for (int number = 2; taken(name); ++number) name = file.string() + ".damaged-" + std::to_string(number);
  return name;
}

}  // namespace vellmark
