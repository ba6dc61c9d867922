#include "runtime_update.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "app_listing.hpp"
#include "common/file_descriptor.hpp"
#include "common/file_io.hpp"
#include "common/runtime_stamp.hpp"
#include "made_app.hpp"

namespace vellmark::made_apps {

namespace fs = std::filesystem;

namespace {

struct RuntimeFile {
  FileDescriptor folder;
  mode_t mode;
};

// The bundle's runtime as a regular file in a Contents/MacOS reached
// without links, and its permission bits.
Result<RuntimeFile> find_runtime(const fs::path& bundle) {
  const fs::path runtime = runtime_path(bundle);
  auto folder = open_runtime_folder(bundle);
  if (!folder) return Error{folder.error()};
  struct stat info {};
  if (::fstatat(folder->get(), runtime.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return Error{"cannot read " + runtime.string() + ": " + std::generic_category().message(errno)};
  }
  if (!S_ISREG(info.st_mode)) return Error{runtime.string() + " is not a file"};
  return RuntimeFile{std::move(*folder), static_cast<mode_t>(info.st_mode & 07777)};
}

std::string no_stamp_text(const fs::path& bundle) {
  return runtime_path(bundle).string() + " is not a Vellmark runtime (it has no runtime stamp); it is left as it is";
}

}  // namespace

Status runtime_replaceable(const MadeApp& app) {
  if (auto found = find_runtime(app.bundle); !found) return Error{found.error()};
  if (!app.runtime_version) return Error{no_stamp_text(app.bundle)};
  return Status::ok();
}

Status replace_runtime(const fs::path& bundle, std::string_view our_runtime) {
  const fs::path runtime = runtime_path(bundle);
  auto found = find_runtime(bundle);
  if (!found) return Error{found.error()};
  const int folder = found->folder.get();
  // Only a runtime is replaced: a file of that name without the stamp is
  // someone's own program, whatever folder it sits in. Read again here, as
  // the file may have changed since the list was made.
  const auto current = read_file_at(folder, runtime.filename(), runtime_file_limit);
  if (!current) return Error{"cannot read " + runtime.string() + ": " + current.error()};
  if (!read_runtime_stamp(*current)) return Error{no_stamp_text(bundle)};
  return replace_file_at(folder, runtime.filename().string(), our_runtime,
                         {.mode = static_cast<fs::perms>(found->mode)}, runtime);
}

}  // namespace vellmark::made_apps
