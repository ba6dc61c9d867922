#pragma once
// One GET with the update check's client settings, for the update check and
// for reading a site's icons.
#include <chrono>
#include <cstddef>
#include <string>

#include "common/result.hpp"

namespace vellmark::http {

// Where a redirect may lead. The update check never leaves TLS; a site that
// is itself on plain HTTP may send its visitors to http or https, but a
// fetch that began on https still never falls back to plain HTTP.
enum class RedirectRule { https_only, no_downgrade };

struct FetchRequest {
  std::string url;
  std::string ca_file;                               // empty: the system's trusted certificates
  std::chrono::milliseconds response_limit{30'000};  // until the final response's headers
  std::chrono::milliseconds body_limit{30'000};      // from then until the body is read
  long max_redirects = 10;
  std::size_t body_limit_bytes = 1 << 20;  // a longer body fails the fetch
  RedirectRule redirects = RedirectRule::https_only;
};

struct FetchedBody {
  long status = 0;   // of the final response
  std::string url;   // the final address, after redirects
  std::string body;  // whatever the status
};

// The final response, or a description of why none was read (also when its
// body is longer than the limit). Sends only "Accept: */*" besides what HTTP
// itself needs; speaks only http and https; follows redirects as the request's
// rule allows; verifies certificates. A new client for each call.
Result<FetchedBody> fetch(const FetchRequest& request);

// The body of the final response, whatever its status code.
Result<std::string> fetch_body(const FetchRequest& request);

}  // namespace vellmark::http
