#pragma once
// Whole-file operations for every part of both programs and the icon tools,
// with errors as values. Every descriptor is opened close-on-exec: the
// programs start tools and the opener while other threads may be writing,
// and no child should hold one of our files open.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace vellmark {

// Whether a symbolic link in the file's own place is followed. A file in a
// folder of ours (a bundle, a site data folder) is read with `refuse`: a link
// there was put by someone else, and what it names is not the app's. A file
// the user names (an icon, a template) may well be a link.
enum class FinalLink { follow, refuse };

// The whole file, refused when it holds more than `limit` bytes: known from
// its size before anything is read, or while reading what has no size (a
// file of /proc). Only a regular file is read, and opening never waits: a
// FIFO or a device in its place ("not a regular file") cannot hold the
// program up or feed it without end. The error is the system's description,
// "not a regular file", "a symbolic link, not followed", or "larger than
// <limit> bytes".
Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit, FinalLink link = FinalLink::follow);

// The same for `path` relative to the open folder `folder`.
Result<std::string> read_file_at(int folder, const std::filesystem::path& path, std::size_t limit,
                                 FinalLink link = FinalLink::refuse);

// The same into memory the caller has: `buffer` holds `limit` + 1 bytes, the
// last to tell a file over the limit. The answer is the number of bytes read.
Result<std::size_t> read_file_into(const std::filesystem::path& path, std::size_t limit, char* buffer,
                                   FinalLink link = FinalLink::follow);

// A file mapped read-only: its bytes straight from the page cache, with no
// memory to clear or copy into. Only for files that are replaced by renaming
// and never rewritten in place: a mapped file cut short under the program
// would end it at its next read of the part that went.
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

// The open regular file mapped whole, when it holds between 1 and `limit`
// bytes; "empty", "not a regular file", "larger than <limit> bytes" or the
// system's description otherwise.
Result<MappedFile> map_file(int file, std::size_t limit);

inline constexpr std::filesystem::perms readable_file_mode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read |
    std::filesystem::perms::others_read;

struct ReplaceOptions {
  // Set outright, whatever the process umask.
  std::filesystem::perms mode = readable_file_mode;
  // Creates the missing folders on the way to the file.
  bool make_folders = false;
  // Flushed to the disk before the rename, so that after a crash the disk
  // holds the old file or the new one; scratch files can skip it.
  bool sync = true;
};

// Writes the bytes to a fresh hidden file in the target's folder and renames
// it over `path`, so readers see the old file or the new one, never a part;
// no temporary file is left behind on failure. The error names the file.
Status replace_file(const std::filesystem::path& path, std::string_view bytes, const ReplaceOptions& options = {});

// The same for the file `name` in the open folder `folder`, which the caller
// reached as it must (a bundle's folders, opened without following links).
// `shown` is the file's path for the error texts.
Status replace_file_at(int folder, const std::string& name, std::string_view bytes, const ReplaceOptions& options,
                       const std::filesystem::path& shown);

// Copies the contents and the permission bits (set outright, so the umask
// cannot strip an executable's execute bits), replacing an existing `to`. A
// copy that fails once `to` is opened removes it again: a file cut short (a
// full disk) must not pass for a whole one. A link in `to`'s place is not
// written through. The error names the file.
Status copy_file_keeping_mode(const std::filesystem::path& from, const std::filesystem::path& to);

// The name a damaged `file` is moved to: "<file>.damaged", or
// "<file>.damaged-2", "-3" … when that is taken. `taken` says whether a
// name is in use.
std::filesystem::path set_aside_name(const std::filesystem::path& file, bool (*taken)(const std::filesystem::path&));

}  // namespace vellmark
