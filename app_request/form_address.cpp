#include "app_request/form_address.hpp"

#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "common/ascii_case.hpp"

namespace vellmark::app_request {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_scheme_char(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-'; }

// ICU's locale-independent full lower-casing, the one the page's engine uses
// for String.prototype.toLowerCase: it is context-aware (final sigma) and may
// change the length, which no per-character table gets right.
std::optional<std::string> unicode_lower(std::string_view text) {
  if (text.empty()) return std::string();
  if (text.size() > INT32_MAX / 4) return std::nullopt;
  const auto length = static_cast<int32_t>(text.size());

  UErrorCode status = U_ZERO_ERROR;
  std::u16string wide(text.size(), u'\0');  // UTF-16 is never longer than UTF-8
  int32_t wide_length = 0;
  u_strFromUTF8(wide.data(), length, &wide_length, text.data(), length, &status);
  if (U_FAILURE(status)) return std::nullopt;
  wide.resize(wide_length);

  std::u16string lower(wide.size() * 3, u'\0');  // full mappings expand at most threefold
  status = U_ZERO_ERROR;
  const int32_t lower_length =
      u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(), wide_length, "", &status);
  if (U_FAILURE(status)) return std::nullopt;

  std::string narrow(static_cast<std::size_t>(lower_length) * 3, '\0');
  int32_t narrow_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(narrow.data(), static_cast<int32_t>(narrow.size()), &narrow_length, lower.data(), lower_length, &status);
  if (U_FAILURE(status)) return std::nullopt;
  narrow.resize(narrow_length);
  return narrow;
}

}  // namespace

std::string normalise_form_address(std::string_view address) {
  // /^([a-z][a-z0-9+.-]*:\/\/)([^\/?#]*)([\s\S]*)$/i: the scheme cannot hold
  // ':', so taking scheme characters greedily never needs to step back.
  std::size_t at = 0;
  if (address.empty() || !is_ascii_letter(address[0])) return std::string(address);
  while (at < address.size() && is_scheme_char(address[at])) ++at;
  if (address.substr(at, 3) != "://") return std::string(address);
  const std::string_view scheme = address.substr(0, at + 3);

  const std::size_t authority_end = std::min(address.find_first_of("/?#", scheme.size()), address.size());
  const std::string_view authority = address.substr(scheme.size(), authority_end - scheme.size());
  const std::string_view rest = address.substr(authority_end);

  // The user info ends at the last '@'; a port follows the last colon that
  // is not inside an IPv6 literal.
  const std::size_t at_sign = authority.rfind('@');
  const std::string_view user_info = at_sign == std::string_view::npos ? "" : authority.substr(0, at_sign + 1);
  const std::string_view host_and_port = authority.substr(user_info.size());
  const std::size_t colon = host_and_port.rfind(':');
  const std::size_t bracket = host_and_port.rfind(']');
  const bool has_port = colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
  const std::string_view host = has_port ? host_and_port.substr(0, colon) : host_and_port;
  const std::string_view port = host_and_port.substr(host.size());

  const std::string lower_host = unicode_lower(host).value_or(std::string(host));
  return ascii_lower(scheme) + std::string(user_info) + lower_host + std::string(port) + std::string(rest);
}

}  // namespace vellmark::app_request
