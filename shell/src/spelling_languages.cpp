/*
 * Keeps the locale names without an encoding or modifier, so "de_CH.UTF-8" and "C" go while
 * "de_CH" stays.
 */
#include "spelling_languages.hpp"

namespace shell {

std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names) {
  std::vector<std::string> languages;
  for (const auto& name : locale_names) {
    if (name == "C" || name == "POSIX" || name.find_first_of(".@") != std::string::npos) continue;
    languages.push_back(name);
  }
  return languages;
}

}  // namespace shell
