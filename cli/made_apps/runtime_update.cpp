#include "runtime_update.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "app_listing.hpp"
#include "common/file_io.hpp"

namespace vellmark::made_apps {

namespace fs = std::filesystem;

Status replace_runtime(const fs::path& bundle, std::string_view our_runtime) {
  const fs::path runtime = runtime_path(bundle);
  struct stat info {};
  if (::lstat(runtime.c_str(), &info) != 0) {
    return Error{"cannot read " + runtime.string() + ": " + std::generic_category().message(errno)};
  }
  if (!S_ISREG(info.st_mode)) return Error{runtime.string() + " is not a file"};
  return replace_file(runtime, our_runtime, {.mode = static_cast<fs::perms>(info.st_mode & 07777)});
}

}  // namespace vellmark::made_apps
