#pragma once
// The two file operations desktop registration needs, with errors as values
// and no exceptions: a bounded whole-file read and an atomic replace. Files
// are opened close-on-exec (the "e" mode flag): no child process inherits them.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::desktop {

// The whole file, or nothing when it cannot be opened or read or is longer
// than `limit` bytes. The limit keeps a stray huge file from being loaded on
// every start of an app.
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t limit);

inline constexpr std::filesystem::perms readable_file_mode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read |
    std::filesystem::perms::others_read;

// Writes the bytes to a fresh file in the target's folder (creating the
// folders on the way) with the given mode, flushes them to the disk and
// renames the file over `path`, so readers, and the disk after a crash, hold
// the old file or the new one, never a part. Answers the error description,
// or nothing on success; no temporary file is left behind.
std::optional<std::string> replace_file(const std::filesystem::path& path, std::string_view bytes,
                                        std::filesystem::perms mode = readable_file_mode);

}  // namespace vellmark::desktop
