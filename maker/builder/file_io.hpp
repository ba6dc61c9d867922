#pragma once
// Whole-file operations the stages share. Failures are plain values; the
// builder reports no details beyond success. Descriptors are close-on-exec.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::builder {

// Copies contents and permission bits, replacing an existing destination. A
// copy that fails once the destination is opened removes it again.
bool copy_with_permissions(const std::filesystem::path& from, const std::filesystem::path& to);

std::optional<std::string> read_whole_file(const std::filesystem::path& file);

// Replaces the file's content; fails if the file cannot be opened for writing.
bool write_whole_file(const std::filesystem::path& file, std::string_view content);

}  // namespace vellmark::builder
