/*
 * Tells the states of a kept file apart before opening it, and leaves the bounded read and the
 * replacement to the shared file helpers.
 */
#include "kept_file.hpp"

#include <system_error>

#include "common/file_io.hpp"

namespace shell {

namespace fs = std::filesystem;

KeptFile read_kept_file(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return {};  // none kept yet
  if (fs::is_symlink(status)) return {KeptFile::Found::link, ""};
  // When file_size fails it returns the largest uintmax_t, which would pass for too large; testing
  // the error after it leaves the failure to the read below.
  if (fs::is_regular_file(status) && fs::file_size(path, error) > largest_kept_file && !error) {
    return {KeptFile::Found::too_large, ""};
  }
  auto text = vellmark::read_file(path, largest_kept_file, vellmark::FinalLink::refuse);
  if (!text) return {KeptFile::Found::unreadable, text.error()};
  return {KeptFile::Found::text, std::move(*text)};
}

vellmark::Status write_kept_file(const fs::path& path, std::string_view text) {
  vellmark::ReplaceOptions options;
  options.mode = fs::perms::owner_read | fs::perms::owner_write;
  return vellmark::replace_file(path, text, options);
}

}  // namespace shell
