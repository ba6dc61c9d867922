#pragma once
// One HTTPS GET with the update check's client settings.
#include <chrono>
#include <cstddef>
#include <string>

#include "shell/result.hpp"

namespace vellmark::updates {

struct FetchRequest {
  std::string url;
  std::string ca_file;                               // empty: the system's trusted certificates
  std::chrono::milliseconds response_limit{30'000};  // until the final response's headers
  std::chrono::milliseconds body_limit{30'000};      // from then until the body is read
  long max_redirects = 10;
  std::size_t body_limit_bytes = 1 << 20;  // a longer body fails the fetch
};

// The body of the final response, whatever its status code, or a
// description of why none was read (also when it is longer than the limit). Sends only "Accept: */*" besides what
// HTTP itself needs; follows redirects to https addresses only; verifies
// certificates. A new client for each call.
shell::Result<std::string> fetch_body(const FetchRequest& request);

}  // namespace vellmark::updates
