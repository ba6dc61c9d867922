#pragma once
// Fresh memory for the megabytes sips decodes into, backed by 2 MB pages
// where the kernel has them. Each first touch of a 4 KB page costs a fault,
// and in the virtual machines the maker runs in a fault costs microseconds:
// the 8 MB a large 16-bit picture inflates to took some 2000 of them, a
// third of the decoding time. Not initialised: reads the caller has not
// written give zeros.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "common/result.hpp"

namespace vellmark::tools {

class HugePageBuffer {
 public:
  HugePageBuffer() = default;
  // Throws std::bad_alloc when the address space cannot be had.
  explicit HugePageBuffer(std::size_t size);
  ~HugePageBuffer();
  HugePageBuffer(HugePageBuffer&& other) noexcept;
  HugePageBuffer& operator=(HugePageBuffer&& other) noexcept;
  HugePageBuffer(const HugePageBuffer&) = delete;
  HugePageBuffer& operator=(const HugePageBuffer&) = delete;

  std::uint8_t* data() const { return data_; }

 private:
  void* mapping_ = nullptr;
  std::size_t mapped_ = 0;
  std::uint8_t* data_ = nullptr;
};

// A whole file in fresh huge-page memory: the megabytes of a large source
// picture cost a handful of page faults instead of thousands, and are read
// straight into place.
class FileBytes {
 public:
  FileBytes(HugePageBuffer memory, std::size_t size) : memory_(std::move(memory)), size_(size) {}

  std::string_view view() const { return {reinterpret_cast<const char*>(memory_.data()), size_}; }

 private:
  HugePageBuffer memory_;
  std::size_t size_;
};

// Read as vellmark::read_file reads (common/file_io): the whole file,
// refused above `limit` bytes with the same errors, in memory of the
// file's size.
Result<FileBytes> read_file_bytes(const std::filesystem::path& path, std::size_t limit);

}  // namespace vellmark::tools
