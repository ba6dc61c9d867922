#include "start_maker.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vellmark::cli {

std::string start_maker(const std::filesystem::path& maker) {
  // Started by its full path: the maker names itself after the bundle it is
  // started from, and finds its resources from its own image.
  char* const argv[] = {const_cast<char*>(maker.c_str()), nullptr};
  ::execv(maker.c_str(), argv);
  return "cannot start " + maker.string() + ": " + std::strerror(errno);
}

}  // namespace vellmark::cli
