#include "decoded_cache.hpp"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/big_endian.hpp"
#include "common/file_descriptor.hpp"
#include "common/file_io.hpp"
#include "png_resize.hpp"

namespace vellmark::tools {

namespace fs = std::filesystem;

namespace {

// "VMRGBA01", the source's length (8 bytes) and CRC-32 (4), the picture's
// width and height (4 each), all big-endian; then the pixels.
constexpr std::string_view magic = "VMRGBA01";
constexpr std::size_t header_bytes = 8 + 8 + 4 + 4 + 4;
constexpr const char* file_name = "last-decoded-picture";

std::uint64_t read_be64(std::string_view bytes, std::size_t at) {
  return std::uint64_t{read_be32(bytes, at)} << 32 | read_be32(bytes, at + 4);
}

std::uint32_t checksum(std::string_view bytes) { return libdeflate_crc32(0, bytes.data(), bytes.size()); }

// Whether the file holds `length` bytes with this checksum, read through a
// small buffer: a matching source needs nothing else of its bytes.
bool holds(const fs::path& file, std::uint64_t length, std::uint32_t expected) {
  const FileDescriptor source(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (!source.valid() || ::fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) != length) {
    return false;
  }
  constexpr std::size_t chunk = std::size_t{256} << 10;
  const std::unique_ptr<char[]> buffer(new char[chunk]);
  std::uint64_t seen = 0;
  std::uint32_t sum = 0;
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer.get(), chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return seen == length && sum == expected;
    seen += static_cast<std::uint64_t>(got);
    if (seen > length) return false;
    sum = libdeflate_crc32(sum, buffer.get(), static_cast<std::size_t>(got));
  }
}

}  // namespace

std::optional<fs::path> decoded_cache_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return std::nullopt;
  // Only the session makes the runtime folder; a stale name is no place to make one.
  std::error_code error;
  if (!fs::is_directory(runtime, error)) return std::nullopt;
  return fs::path(runtime) / "vellmark-sips";
}

std::optional<KeptPicture> find_decoded(const fs::path& folder, const fs::path& source) {
  std::optional<MappedFile> kept = map_file(folder / file_name, header_bytes + max_decoded_bytes);
  if (!kept) return std::nullopt;
  const std::string_view bytes = kept->view();
  if (bytes.size() < header_bytes || !bytes.starts_with(magic)) return std::nullopt;
  const RgbaView picture{static_cast<int>(read_be32(bytes, 20)), static_cast<int>(read_be32(bytes, 24)),
                         reinterpret_cast<const std::uint8_t*>(bytes.data()) + header_bytes};
  if (picture.width <= 0 || picture.height <= 0 ||
      bytes.size() - header_bytes != picture.row_bytes() * static_cast<std::size_t>(picture.height)) {
    return std::nullopt;
  }
  // Last, as it reads the whole source.
  if (!holds(source, read_be64(bytes, 8), read_be32(bytes, 16))) return std::nullopt;
  return KeptPicture{std::move(*kept), picture};
}

void keep_decoded(const fs::path& folder, std::string_view source, const RgbaImage& picture) {
  if (picture.pixels.size() > max_decoded_bytes) return;
  std::string bytes(magic);
  bytes.reserve(header_bytes + picture.pixels.size());
  append_be32(bytes, static_cast<std::uint32_t>(std::uint64_t{source.size()} >> 32));
  append_be32(bytes, static_cast<std::uint32_t>(source.size()));
  append_be32(bytes, checksum(source));
  append_be32(bytes, static_cast<std::uint32_t>(picture.width));
  append_be32(bytes, static_cast<std::uint32_t>(picture.height));
  bytes.append(reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size());
  // Only the user reads it: it is their picture.
  static_cast<void>(
      replace_file(folder / file_name, bytes,
                   {.mode = fs::perms::owner_read | fs::perms::owner_write, .make_folders = true, .sync = false}));
}

}  // namespace vellmark::tools
