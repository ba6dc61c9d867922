#pragma once
// Reading one value out of an Info.plist without a general XML parser.
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::desktop {

// The text of the <string> element that follows <key>KEY</key> in the
// plist's top-level dictionary, with XML character references decoded into
// UTF-8. Nothing when the key is missing, its value is another element, or
// the text around it is malformed. A scanner for what a plist holds, not a
// general XML parser.
std::optional<std::string> plist_string(std::string_view plist_xml, std::string_view key);

}  // namespace vellmark::desktop
