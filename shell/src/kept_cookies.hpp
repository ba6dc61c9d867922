#pragma once
// A site's session cookies (those without an expiry), kept in the program's
// data folder between runs: the engine's own store keeps only cookies that
// expire, so a site that signs in with a session cookie would see a new
// visitor at every start. The file is one header line, then one cookie per
// line: domain, path, name, value and attributes, separated by tabs, with
// every byte that could break a line or a field written as %XX.
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace shell {

inline constexpr std::string_view session_cookies_file = "session-cookies.txt";

enum class SameSite { None, Lax, Strict };

struct KeptCookie {
  std::string domain;  // as the engine gives it: ".example.com" for a whole domain
  std::string path;
  std::string name;
  std::string value;
  bool secure = false;
  bool http_only = false;
  SameSite same_site = SameSite::Lax;
  // No expiry: the cookie lasts as long as the "browser" runs. Only these
  // are written; every cookie read back is one.
  bool session = true;

  bool operator==(const KeptCookie&) const = default;
};

// The session cookies among `cookies`, in an order that does not depend on
// the engine's, so the same cookies always make the same bytes and an
// unchanged set need not be written again.
std::string write_session_cookies(const std::vector<KeptCookie>& cookies);

// Fails naming the first line that is not a cookie, or a file without the
// header. Attributes this version does not know are passed over (a later
// version may have written them).
Result<std::vector<KeptCookie>> read_session_cookies(std::string_view text);

}  // namespace shell
