/*
 * Hands out the maker's shared settings from function-local statics, which C++ initialises once
 * even when threads race.
 */
#include "settings.hpp"

namespace vellmark::maker {

GuardedText& app_folder_path() {
  static GuardedText setting;
  return setting;
}

GuardedText& icons_folder_path() {
  static GuardedText setting;
  return setting;
}

GuardedText& update_url() {
  static GuardedText setting;
  return setting;
}

}  // namespace vellmark::maker
