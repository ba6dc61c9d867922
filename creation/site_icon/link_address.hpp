#pragma once
// A link of a page or a manifest made absolute.
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::site_icon {

// `link` resolved against the absolute `base`, as a browser would; nothing
// when it cannot be read or names anything but an http or https address.
std::optional<std::string> resolve_link(const std::string& base, std::string_view link);

// True for an absolute address on https.
bool is_https(std::string_view url);

}  // namespace vellmark::site_icon
