// Any title: a count is never negative nor past the largest one read, and
// spaces around the title change nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "unread_count.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string title(reinterpret_cast<const char*>(data), size);
  const auto count = shell::unread_count(title);
  if (count && (*count < 0 || *count > 999999)) std::abort();
  if (shell::unread_count("  " + title + " ") != count) std::abort();
  return 0;
}
