#pragma once
// A whole file in fresh memory backed by huge pages: the megabytes of a large
// source picture, or of the picture kept from the last run, cost a handful of
// page faults instead of thousands, and are read straight into place.
#include <cstddef>
#include <filesystem>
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

// As vellmark::read_file: the whole file, refused above `limit` bytes with
// the same errors. Only the pages the file fills are ever touched.
Result<FileBytes> read_file_bytes(const std::filesystem::path& path, std::size_t limit);

}  // namespace vellmark::tools
