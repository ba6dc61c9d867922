#include "shell/process_paths.hpp"
#include "common/bundle_layout.hpp"

#include <sys/auxv.h>
#include <unistd.h>

#include <system_error>

namespace shell {

namespace fs = std::filesystem;

std::optional<fs::path> executable_path() {
  // AT_EXECFN is the path handed to execve: links stay unresolved, as the
  // program was started.
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the auxiliary vector holds addresses as integers.
  const char* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (!name || !*name) return std::nullopt;
  fs::path path(name);
  if (path.is_absolute()) return path;
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  if (ec) return std::nullopt;
  return (cwd / path).lexically_normal();
}

std::optional<fs::path> running_image() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe;
}

std::optional<fs::path> resource_folder() {
  // From the running image, so that a link to an installed maker still
  // finds the bundle's resources.
  auto exe = running_image();
  if (!exe) return std::nullopt;
  return exe->parent_path().parent_path() / vellmark::bundle::resources_folder;
}

std::string application_name(const std::string& fallback) {
  auto exe = executable_path();
  if (!exe) return fallback;
  auto bundle = vellmark::bundle::enclosing_bundle(*exe);
  return bundle ? bundle->stem().string() : fallback;
}

}  // namespace shell
