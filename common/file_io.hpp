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

// The whole file, refused when it holds more than `limit` bytes: known from
// its size before anything is read, or while reading what has no size (a
// pipe). The limit keeps a stray huge file from being loaded. The error is
// the system's description, or "larger than <limit> bytes".
Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit);

// The same into memory the caller has: `buffer` holds `limit` + 1 bytes, the
// last to tell a file over the limit. The answer is the number of bytes read.
Result<std::size_t> read_file_into(const std::filesystem::path& path, std::size_t limit, char* buffer);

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

// Copies the contents and the permission bits (set outright, so the umask
// cannot strip an executable's execute bits), replacing an existing `to`. A
// copy that fails once `to` is opened removes it again: a file cut short (a
// full disk) must not pass for a whole one. The error names the file.
Status copy_file_keeping_mode(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vellmark
