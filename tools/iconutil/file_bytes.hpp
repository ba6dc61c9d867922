#pragma once
// Whole-file reads and writes for the two icon tools, with errors as texts.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::tools {

struct FileBytes {
  std::optional<std::string> bytes;  // set on success
  std::string error;                 // the system's description otherwise
};

// The whole file, refused with an error when it holds more than `limit`
// bytes: known from its size before anything is read, or while reading what
// has no size (a pipe).
FileBytes read_file_bytes(const std::filesystem::path& path, std::size_t limit);

// Writes the bytes to a fresh file beside `path` and renames it over `path`,
// so a failed write never leaves a partial file under the final name.
// Answers the error description, or nothing on success.
std::optional<std::string> replace_file_bytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vellmark::tools
