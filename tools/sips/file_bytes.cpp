#include "file_bytes.hpp"

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>

#include "common/file_io.hpp"

namespace vellmark::tools {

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
