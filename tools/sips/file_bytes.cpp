#include "file_bytes.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/file_descriptor.hpp"
#include "common/file_io.hpp"

namespace vellmark::tools {

MappedFile::~MappedFile() {
  if (address_ != nullptr) ::munmap(address_, size_);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)), size_(std::exchange(other.size_, 0)) {}

std::optional<MappedFile> map_file(const std::filesystem::path& path, std::size_t limit) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      static_cast<std::uint64_t>(info.st_size) > limit) {
    return std::nullopt;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // Populated now: one call instead of a fault per few pages.
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.get(), 0);
  if (address == MAP_FAILED) return std::nullopt;
  return MappedFile(address, size);
}

namespace {

// Fresh memory holding `bytes`.
Result<FileBytes> copied(std::string_view bytes) {
  try {
    HugePageBuffer memory(bytes.size() + 1);
    std::memcpy(memory.data(), bytes.data(), bytes.size());
    return FileBytes(std::move(memory), bytes.size());
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
}

}  // namespace

Result<FileBytes> read_file_bytes(const std::filesystem::path& path, std::size_t limit) {
  std::error_code error;
  const std::uintmax_t size_now = std::filesystem::file_size(path, error);
  if (!error && size_now <= limit) {
    // Room for the file as it is now, and the byte that tells it grew.
    const auto size = static_cast<std::size_t>(size_now);
    try {
      HugePageBuffer memory(size + 1);
      const Result<std::size_t> read = read_file_into(path, size, reinterpret_cast<char*>(memory.data()));
      if (read) return FileBytes(std::move(memory), *read);
    } catch (const std::bad_alloc&) {
      return Error{"out of memory"};
    }
  }
  // No size to go by (a pipe, a missing file, one too large), or one that
  // changed while read: the general reader, with its own errors.
  const Result<std::string> bytes = read_file(path, limit);
  if (!bytes) return Error{bytes.error()};
  return copied(*bytes);
}

}  // namespace vellmark::tools
