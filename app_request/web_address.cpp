#include "app_request/web_address.hpp"

#include <curl/curl.h>

#include <memory>

#include "common/ascii_case.hpp"

namespace vellmark::app_request {

Result<std::string> normalise_web_address(const std::string& address) {
  // curl reads up to the first NUL: the rest would pass unchecked, and the
  // text that is stored and loaded would not be the one normalised here.
  if (address.find('\0') != std::string::npos) return Error{"the address holds a NUL byte"};
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url) return Error{"out of memory"};
  // No guessing of a missing scheme: the address must be absolute.
  CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE);
  if (code != CURLUE_OK) return Error{std::string(curl_url_strerror(code)) + ": " + address};
  // Host names are case-insensitive; the normal form is lower case.
  char* host = nullptr;
  if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
    std::string lower = host;
    curl_free(host);
    for (char& c : lower) c = ascii_lower(c);
    curl_url_set(url.get(), CURLUPART_HOST, lower.c_str(), 0);
  }
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text) {
    return Error{"cannot form the address " + address};
  }
  std::string normalised = text;
  curl_free(text);
  return normalised;
}

}  // namespace vellmark::app_request
