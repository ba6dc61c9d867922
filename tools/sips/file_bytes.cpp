#include "file_bytes.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <new>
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
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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

Result<FileBytes> read_file_bytes(const std::filesystem::path& path, std::size_t limit) {
  // How much will be filled, as far as the file's size tells now.
  std::error_code error;
  const std::uintmax_t size_now = std::filesystem::file_size(path, error);
  HugePageBuffer memory;
  try {
    // Address space for the limit; memory only where the bytes land.
    memory = HugePageBuffer(limit + 1, error ? 0 : static_cast<std::size_t>(std::min<std::uintmax_t>(size_now, limit)));
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
  const Result<std::size_t> size = read_file_into(path, limit, reinterpret_cast<char*>(memory.data()));
  if (!size) return Error{size.error()};
  return FileBytes(std::move(memory), *size);
}

}  // namespace vellmark::tools
