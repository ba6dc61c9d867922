#pragma once
// The rule an address must pass before the default handler receives it,
// from the maker's links and from a site app's links that leave its site.
#include <string_view>

namespace vellmark {

inline constexpr std::string_view link_rule = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

}  // namespace vellmark
