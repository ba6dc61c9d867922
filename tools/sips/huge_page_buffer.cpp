#include "huge_page_buffer.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "common/file_io.hpp"

namespace vellmark::tools {
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

}  // namespace

HugePageBuffer::HugePageBuffer(std::size_t size) {
  // Below one huge page, ordinary pages: a huge one would be cleared whole.
  const bool huge = size >= huge_page;
  // One huge page more than asked for, so the buffer can start on a huge
  // page boundary, which the kernel needs before it backs it with them.
  if (size > SIZE_MAX - 2 * huge_page) throw std::bad_alloc();
  mapped_ = huge ? size + huge_page : std::max<std::size_t>(size, 1);
  mapping_ = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) {
    mapping_ = nullptr;
    throw std::bad_alloc();
  }
  const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
  const std::size_t to_boundary = huge ? (huge_page - start % huge_page) % huge_page : 0;
  data_ = static_cast<std::uint8_t*>(mapping_) + to_boundary;
  // Only advice: without huge pages the buffer works as well, more slowly.
  if (huge) ::madvise(data_, size, MADV_HUGEPAGE);
}

HugePageBuffer::~HugePageBuffer() {
  if (mapping_ != nullptr) ::munmap(mapping_, mapped_);
}

HugePageBuffer::HugePageBuffer(HugePageBuffer&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      data_(std::exchange(other.data_, nullptr)) {}

HugePageBuffer& HugePageBuffer::operator=(HugePageBuffer&& other) noexcept {
  if (this != &other) {
    if (mapping_ != nullptr) ::munmap(mapping_, mapped_);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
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
