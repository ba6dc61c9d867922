/*
 * Adds up the blocks lstat reports for a folder and the entries the walk reaches, so a file with
 * two hard links in the folder counts twice.
 */
#include "folder_size.hpp"

#include <sys/stat.h>

#include <system_error>

namespace vellmark::made_apps {

namespace fs = std::filesystem;

namespace {

std::uintmax_t allocated(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks give 4096.
  return static_cast<std::uintmax_t>(info.st_blocks) * 512;
}

}  // namespace

std::uintmax_t allocated_bytes(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return 0;
  std::uintmax_t total = allocated(folder);
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
  // An error from increment ends the walk; the sum so far is returned.
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    total += allocated(walk->path());
  }
  return total;
}

}  // namespace vellmark::made_apps
