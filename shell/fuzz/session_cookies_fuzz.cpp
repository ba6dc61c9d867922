// Any kept session-cookie file, as a crash, a cut copy or a later version
// may have left it: reading never fails other than with an error; every
// cookie read is a session cookie the engine would take (a domain, a path
// from the root); what is read writes out into a file that reads back to
// the same cookies and writes out to the same bytes again.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>

#include "kept_cookies.hpp"

namespace {

bool before(const shell::KeptCookie& a, const shell::KeptCookie& b) {
  return std::tie(a.domain, a.path, a.name, a.value, a.secure, a.http_only, a.same_site) <
         std::tie(b.domain, b.path, b.name, b.value, b.secure, b.http_only, b.same_site);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto cookies = shell::read_session_cookies(text);
  if (!cookies) return 0;
  for (const auto& cookie : *cookies) {
    if (!cookie.session || cookie.domain.empty() || cookie.path.empty() || cookie.path.front() != '/') std::abort();
  }
  const std::string written = shell::write_session_cookies(*cookies);
  auto again = shell::read_session_cookies(written);
  if (!again || again->size() != cookies->size()) std::abort();
  std::sort(cookies->begin(), cookies->end(), before);
  std::sort(again->begin(), again->end(), before);
  if (*again != *cookies) std::abort();
  if (shell::write_session_cookies(*again) != written) std::abort();
  return 0;
}
