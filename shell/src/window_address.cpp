/*
 * Judges addresses by their text alone. window_address() tells asset pages from absolute addresses
 * by looking for "://", and navigation_allowed() compares schemes that address_scheme() has put in
 * lower case, so "FILE:" and "file:" meet the same check.
 */
#include "window_address.hpp"

#include "common/ascii_case.hpp"

namespace shell {

WindowAddress window_address(std::string_view url, std::string_view asset_origin) {
  if (url.find("://") != std::string_view::npos) return {std::string(url), false};
  std::string path(url);
  // Both "index.html" and "/index.html" become the origin plus "/index.html".
  if (path.empty() || path[0] != '/') path.insert(0, "/");
  return {std::string(asset_origin) + path, true};
}

std::string address_scheme(std::string_view address) {
  // RFC 3986: a letter, then letters, digits, "+", "-" or ".", then ":".
  std::string scheme;
  for (char c : address) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c == ':') return scheme;
    // A path such as "/a:b" fails at its first character, before its colon could pass for a
    // scheme's end.
    if (!letter && (scheme.empty() || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return {};
    scheme += vellmark::ascii_lower(c);
  }
  return {};
}

bool navigation_allowed(const ShellNames& names, bool shows_assets, std::string_view address,
                        std::string_view site_address) {
  if (shows_assets) return true;
  const std::string scheme = address_scheme(address);
  if (scheme == "file") return address_scheme(site_address) == "file";
  return scheme != names.scheme && scheme != names.file_scheme();
}

}  // namespace shell
