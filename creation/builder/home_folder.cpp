/*
 * Looks up the home folder afresh on each call, keeping the password entry's strings in a local
 * buffer.
 */
#include "home_folder.hpp"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

namespace vellmark::builder {

std::optional<std::filesystem::path> real_home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::filesystem::path(home);

  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no size to suggest.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry still gives 0, with found null.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0')
    return std::nullopt;
  // pw_dir points into buffer, so the path copies it out.
  return std::filesystem::path(found->pw_dir);
}

}  // namespace vellmark::builder
