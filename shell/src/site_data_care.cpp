#include "site_data_care.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "common/big_endian.hpp"
#include "common/file_descriptor.hpp"
#include "common/result.hpp"

namespace shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view sqlite_magic{"SQLite format 3\0", 16};
constexpr std::size_t sqlite_header_size = 100;
// The journal files SQLite keeps beside a database, by the suffix it adds.
constexpr std::string_view companion_suffixes[] = {"-journal", "-wal", "-shm"};

std::uint32_t read_be16(std::string_view bytes, std::size_t at) {
  return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

bool name_taken(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

std::uint64_t size_of(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

// The first bytes of a regular file, or nothing when it cannot be read.
std::optional<std::string> head_of(const fs::path& path, std::size_t count) {
  vellmark::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!file.valid()) return std::nullopt;
  std::string bytes(count, '\0');
  std::size_t have = 0;
  while (have < count) {
    const ssize_t got = ::read(file.get(), bytes.data() + have, count - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

std::string path_text(const fs::path& path) { return path.string(); }

// Moves a damaged database and its journal files aside; answers the line.
std::string set_aside(const fs::path& folder, const fs::path& file) {
  const fs::path target = set_aside_name(file, name_taken);
  std::error_code error;
  fs::rename(file, target, error);
  if (error) {
    return "Site data in " + path_text(folder) + " is damaged: " + path_text(file.filename()) +
           " could not be set aside: " + error.message();
  }
  for (std::string_view suffix : companion_suffixes) {
    const fs::path companion = file.string() + std::string(suffix);
    if (name_taken(companion)) fs::rename(companion, target.string() + std::string(suffix), error);
  }
  return "Site data in " + path_text(folder) + " was damaged: " + path_text(file.filename()) + " is set aside as " +
         path_text(target.filename());
}

// Fails with the line to show when the store was found damaged, whether or
// not it could be set aside.
vellmark::Status check_store(const fs::path& folder, const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(file, error))) return vellmark::Status::ok();
  const auto head = head_of(file, sqlite_header_size);
  if (!head) return vellmark::Status::ok();  // unreadable: the engine will say so itself
  const bool has_log = size_of(file.string() + "-wal") > 0;
  if (sqlite_store_state(*head, size_of(file), has_log) == StoreState::Sound) return vellmark::Status::ok();
  return vellmark::Error{set_aside(folder, file)};
}

// Whether the folder takes a write now: a nameless file that is never
// linked into the folder, so nothing is left behind.
vellmark::Status probe_writes(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
    // A file system without nameless files: a named one, removed at once.
    std::string name = (folder / ".write-probe-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  vellmark::FileDescriptor probe(fd);
  if (probe.valid() && vellmark::write_all(probe.get(), "x")) return vellmark::Status::ok();
  const int failure = errno;
  return vellmark::Error{"Site data in " + path_text(folder) + " cannot be kept: " + std::strerror(failure)};
}

}  // namespace

StoreState sqlite_store_state(std::string_view head, std::uint64_t file_size, bool has_log) {
  if (file_size == 0) return StoreState::Sound;
  if (head.size() < sqlite_header_size || head.substr(0, sqlite_magic.size()) != sqlite_magic) {
    return StoreState::NotADatabase;
  }
  // Stored as 1 for 65536; otherwise a power of two from 512 to 32768.
  std::uint32_t page_size = read_be16(head, 16);
  if (page_size == 1) page_size = 65536;
  if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) return StoreState::NotADatabase;
  if (has_log) return StoreState::Sound;
  // The stated page count holds only while its version number matches the
  // change counter; older writers left it stale.
  const std::uint32_t change_counter = vellmark::read_be32(head, 24);
  const std::uint32_t page_count = vellmark::read_be32(head, 28);
  const std::uint32_t valid_for = vellmark::read_be32(head, 92);
  if (page_count != 0 && valid_for == change_counter &&
      file_size < static_cast<std::uint64_t>(page_size) * page_count) {
    return StoreState::CutShort;
  }
  // A database is whole pages; a cut anywhere else leaves a part of one.
  if (file_size % page_size != 0) return StoreState::CutShort;
  return StoreState::Sound;
}

SiteDataCheck look_after_site_data(const fs::path& folder) {
  SiteDataCheck check;
  std::vector<std::string>& lines = check.lines;
  std::vector<fs::path> stores{folder / cookie_store_file};
  std::error_code error;
  for (fs::directory_iterator it(folder / local_storage_folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == local_storage_suffix) stores.push_back(it->path());
  }
  for (const auto& store : stores) {
    if (const vellmark::Status sound = check_store(folder, store); !sound) lines.push_back(sound.error());
  }
  if (const vellmark::Status writable = probe_writes(folder); !writable) {
    lines.push_back(writable.error());
    check.takes_writes = false;
  }
  return check;
}

}  // namespace shell
