#include "decoded_cache.hpp"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/big_endian.hpp"
#include "common/png_header.hpp"
#include "png_resize.hpp"
#include "sha256.hpp"

namespace vellmark::tools {

namespace {

// "VMRGBA02", the source's length (8 bytes) and SHA-256 (32), the picture's
// width and height (4 each), all big-endian; then the pixels.
constexpr std::string_view magic = "VMRGBA02";
constexpr std::size_t digest_at = 16;
constexpr std::size_t size_at = digest_at + 32;
constexpr std::size_t header_bytes = size_at + 4 + 4;
constexpr const char* folder_name = "vellmark-sips";
constexpr const char* file_name = "last-decoded-picture";

std::uint64_t read_be64(std::string_view bytes, std::size_t at) {
  return std::uint64_t{read_be32(bytes, at)} << 32 | read_be32(bytes, at + 4);
}

Sha256Digest sha256(std::string_view bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

// The folder `name` in `at`, opened, if it is a folder and not a link, owned
// by this user and closed to everyone else.
std::optional<FileDescriptor> open_private_folder(int at, const char* name) {
  FileDescriptor folder(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!folder.valid() || ::fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 07777) != 0700) {
    return std::nullopt;
  }
  return folder;
}

// Whether the start of a source is a PNG signature and a sound header chunk
// for a picture of this size.
bool png_of_size(std::string_view start, const RgbaView& picture) {
  const std::optional<PngSize> size = read_png_size(start);
  constexpr std::size_t header_chunk_end = 8 + 8 + 13 + 4;
  if (!size || start.size() < header_chunk_end) return false;
  const std::uint32_t crc = libdeflate_crc32(0, start.data() + 12, 4 + 13);
  return crc == read_be32(start, 29) && size->width == static_cast<std::uint32_t>(picture.width) &&
         size->height == static_cast<std::uint32_t>(picture.height);
}

// Whether the file holds `length` bytes, starting as a PNG of the picture's
// size, with this digest; read through a small buffer, as a matching source
// needs nothing else of its bytes.
bool holds(const char* file, std::uint64_t length, std::string_view digest, const RgbaView& picture) {
  const FileDescriptor source(::open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (!source.valid() || ::fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) != length) {
    return false;
  }
  constexpr std::size_t chunk = std::size_t{256} << 10;
  const std::unique_ptr<char[]> buffer(new char[chunk]);
  std::uint64_t seen = 0;
  Sha256 hash;
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer.get(), chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    const std::string_view bytes(buffer.get(), static_cast<std::size_t>(got));
    // The first read of a regular file gets its whole first chunk.
    if (seen == 0 && !png_of_size(bytes, picture)) return false;
    seen += bytes.size();
    if (seen > length) return false;
    hash.update(bytes);
  }
  const Sha256Digest sum = hash.finish();
  return seen == length && digest == std::string_view(reinterpret_cast<const char*>(sum.data()), sum.size());
}

}  // namespace

std::optional<FileDescriptor> open_decoded_cache_folder() {
  const char* runtime_path = std::getenv("XDG_RUNTIME_DIR");
  if (runtime_path == nullptr || runtime_path[0] != '/') return std::nullopt;
  // Only the session makes the runtime folder; a stale name is no place to make one.
  const std::optional<FileDescriptor> runtime = open_private_folder(AT_FDCWD, runtime_path);
  if (!runtime) return std::nullopt;
  // Refused below when something else already has the name.
  if (::mkdirat(runtime->get(), folder_name, 0700) == 0)
    static_cast<void>(::fchmodat(runtime->get(), folder_name, 0700, 0));
  return open_private_folder(runtime->get(), folder_name);
}

std::optional<KeptPicture> find_decoded(const FileDescriptor& folder, const char* source) {
  const FileDescriptor file(::openat(folder.get(), file_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || info.st_uid != ::geteuid()) return std::nullopt;
  Result<MappedFile> kept = map_file(file.get(), header_bytes + max_decoded_bytes);
  if (!kept) return std::nullopt;
  const std::string_view bytes = kept->view();
  if (bytes.size() < header_bytes || !bytes.starts_with(magic)) return std::nullopt;
  const RgbaView picture{static_cast<int>(read_be32(bytes, size_at)), static_cast<int>(read_be32(bytes, size_at + 4)),
                         reinterpret_cast<const std::uint8_t*>(bytes.data()) + header_bytes};
  if (picture.width <= 0 || picture.height <= 0 ||
      bytes.size() - header_bytes != picture.row_bytes() * static_cast<std::size_t>(picture.height)) {
    return std::nullopt;
  }
  // Last, as it reads the whole source.
  if (!holds(source, read_be64(bytes, 8), bytes.substr(digest_at, 32), picture)) return std::nullopt;
  return KeptPicture{std::move(*kept), picture};
}

void keep_decoded(const FileDescriptor& folder, std::string_view source, const RgbaImage& picture) {
  if (picture.pixels.size() > max_decoded_bytes) return;
  std::string header(magic);
  append_be32(header, static_cast<std::uint32_t>(std::uint64_t{source.size()} >> 32));
  append_be32(header, static_cast<std::uint32_t>(source.size()));
  const Sha256Digest digest = sha256(source);
  header.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  append_be32(header, static_cast<std::uint32_t>(picture.width));
  append_be32(header, static_cast<std::uint32_t>(picture.height));

  // Written whole under a name of this run's own, then renamed over the
  // kept file, so that a reader sees the old copy or the new one.
  const std::string scratch = "." + std::string(file_name) + "." + std::to_string(::getpid());
  FileDescriptor file(
      ::openat(folder.get(), scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.valid()) return;
  // Only the user reads it, whatever the umask: it is their picture.
  const bool written =
      ::fchmod(file.get(), 0600) == 0 && write_all(file.get(), header) &&
      write_all(file.get(), {reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size()}) &&
      file.close();
  if (!written || ::renameat(folder.get(), scratch.c_str(), folder.get(), file_name) != 0) {
    ::unlinkat(folder.get(), scratch.c_str(), 0);
  }
}

}  // namespace vellmark::tools
