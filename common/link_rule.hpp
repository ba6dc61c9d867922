#pragma once
// The rule an address must pass before the default handler receives it.
#include <string_view>

namespace vellmark::updates {

inline constexpr std::string_view link_rule = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

}  // namespace vellmark::updates
