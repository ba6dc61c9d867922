#pragma once
// A whole file in fresh memory backed by huge pages: the megabytes of a large
// source picture, or of the picture kept from the last run, cost a handful of
// page faults instead of thousands, and are read straight into place.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "common/result.hpp"
#include "huge_page_buffer.hpp"

namespace vellmark::tools {

class FileBytes {
 public:
  FileBytes(HugePageBuffer memory, std::size_t size) : memory_(std::move(memory)), size_(size) {}

  std::string_view view() const { return {reinterpret_cast<const char*>(memory_.data()), size_}; }

 private:
  HugePageBuffer memory_;
  std::size_t size_;
};

// A file mapped read-only: its bytes straight from the page cache, with no
// memory to clear or copy into. Only for sips' own files, which are replaced
// by renaming and never rewritten in place: a mapped file cut short under
// the program would end it at its next read of the part that went.
class MappedFile {
 public:
  MappedFile(void* address, std::size_t size) : address_(address), size_(size) {}
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&&) = delete;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view view() const { return {static_cast<const char*>(address_), size_}; }

 private:
  void* address_;
  std::size_t size_;
};

// The open regular file if it holds between 1 and `limit` bytes.
std::optional<MappedFile> map_file(int file, std::size_t limit);

// As vellmark::read_file: the whole file, refused above `limit` bytes with
// the same errors, in memory of the file's size.
Result<FileBytes> read_file_bytes(const std::filesystem::path& path, std::size_t limit);

}  // namespace vellmark::tools
