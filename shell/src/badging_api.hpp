#pragma once
// The Badging API (navigator.setAppBadge, clearAppBadge) for sites, which the
// engine does not give them: a small script in the page's own world that
// posts each call to a message channel, and the reading of what arrives
// there. Anything in the page can post to that channel, so what it sends is
// read as outside input.
#include <optional>
#include <string>
#include <string_view>

#include "unread_schedule.hpp"

namespace shell {

// The script, posting to window.webkit.messageHandlers[<channel>]; `channel`
// is expected a plain JavaScript identifier.
std::string badging_api_script(std::string_view channel);

// The badge a message asks for: `true` for a mark, a number of 0 or more for
// a count (fractions cut off, 0 clears, cut to the largest count); nothing
// for anything else.
std::optional<DockBadge> read_badge_message(std::string_view text);

}  // namespace shell
