// Anything a page posts to the badge channel: a badge read from it is a
// count within the largest one, a mark, or nothing shown.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "badging_api.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto badge = shell::read_badge_message(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!badge) return 0;
  using Kind = shell::DockBadge::Kind;
  if (badge->kind == Kind::count && (badge->count <= 0 || badge->count > shell::largest_badge_count)) std::abort();
  if (badge->kind != Kind::count && badge->count != 0) std::abort();
  return 0;
}
