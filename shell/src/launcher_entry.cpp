/*
 * Derives both launcher names from the application id alone.
 */
#include "launcher_entry.hpp"

namespace shell {

LauncherEntry launcher_entry(std::string_view application_id) {
  LauncherEntry entry{"application://" + std::string(application_id) + ".desktop", "/" + std::string(application_id)};
  // D-Bus object paths allow neither dots nor dashes; the address keeps them.
  for (char& c : entry.object_path) {
    if (c == '.' || c == '-') c = '/';
  }
  return entry;
}

}  // namespace shell
