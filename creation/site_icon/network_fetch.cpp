/*
 * Makes the function through which a search does its fetches. The deadline is fixed when
 * network_fetch is called, and each fetch gets its own limits from the time still left.
 */
#include "network_fetch.hpp"

#include <algorithm>

#include "common/http_fetch.hpp"

namespace vellmark::site_icon {

Fetch network_fetch(std::chrono::seconds budget) {
  using Clock = std::chrono::steady_clock;
  // Captured by value, so copies of the returned function share one deadline.
  const Clock::time_point give_up = Clock::now() + budget;
  return [give_up](const std::string& url, std::size_t limit_bytes) -> Result<Fetched> {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - Clock::now());
    if (left.count() <= 0) return Error{"no time left to fetch " + url};
    http::FetchRequest request;
    request.url = url;
    // The two limits follow each other, so together they stay within what
    // is left of the budget.
    request.response_limit = std::min<std::chrono::milliseconds>(std::chrono::seconds(15), left / 3);
    // With 60 s left the limits are 15 s and 30 s; with 12 s left they are 4 s and 8 s.
    request.body_limit = std::min<std::chrono::milliseconds>(std::chrono::seconds(30), left - request.response_limit);
    request.body_limit_bytes = limit_bytes;
    request.redirects = http::RedirectRule::no_downgrade;
    auto fetched = http::fetch(request);
    if (!fetched) return Error{fetched.error()};
    return Fetched{fetched->status, std::move(fetched->url), std::move(fetched->body)};
  };
}

}  // namespace vellmark::site_icon
