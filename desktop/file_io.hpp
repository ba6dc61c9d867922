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

// Writes the bytes to a fresh file in the target's folder (creating the
// folders on the way) with mode 0644 and renames it over `path`, so readers
// see the old file or the new one, never a part. Answers the error
// description, or nothing on success; no temporary file is left behind.
std::optional<std::string> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vellmark::desktop
