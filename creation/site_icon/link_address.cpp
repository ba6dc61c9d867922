#include "link_address.hpp"

#include <curl/curl.h>

#include <memory>

#include "common/ascii_case.hpp"

namespace vellmark::site_icon {

namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
  std::string copy = text;
  curl_free(text);
  return copy;
}

}  // namespace

std::optional<std::string> resolve_link(const std::string& base, std::string_view link) {
  // Attribute values keep the spaces around them; a browser drops them.
  while (!link.empty() && is_space(link.front())) link.remove_prefix(1);
  while (!link.empty() && is_space(link.back())) link.remove_suffix(1);
  // curl stops at a NUL: what followed would go unchecked.
  if (link.find('\0') != std::string_view::npos) return std::nullopt;

  UrlHandle url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // Setting a second address on a parsed one resolves it against the first;
  // spaces inside are percent-encoded as a browser does.
  const std::string relative(link);
  if (curl_url_set(url.get(), CURLUPART_URL, relative.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) !=
      CURLUE_OK) {
    return std::nullopt;
  }
  const auto scheme = part(url.get(), CURLUPART_SCHEME);
  if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;
  // The fragment never reaches the server.
  curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
  return part(url.get(), CURLUPART_URL);
}

bool is_https(std::string_view url) { return starts_with_ignoring_ascii_case(url, "https://"); }

}  // namespace vellmark::site_icon
