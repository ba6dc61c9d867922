#pragma once
// The site icon's fetches over the network.
#include <chrono>

#include "site_icon.hpp"

namespace vellmark::site_icon {

// Each answer's headers within 15 s and its body within 30 s more, and all
// fetches of one search within `budget`, so a slow site delays a Create by
// a bounded time.
inline constexpr std::chrono::seconds default_search_budget{60};

// GETs with the update check's client: verified certificates, only http
// and https; a fetch that starts on https is never redirected to plain http
// (one that starts on http, as the site itself, may go to either).
Fetch network_fetch(std::chrono::seconds budget = default_search_budget);

}  // namespace vellmark::site_icon
