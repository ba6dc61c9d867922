#include "app_request/form_rules.hpp"

#include <cstdint>
#include <string>

#include "common/app_limits.hpp"
#include "common/ascii_case.hpp"
#include "common/utf8.hpp"

namespace vellmark::app_request {

// The form's messages say the limits in words.
static_assert(longest_app_name == 50 && longest_app_address == 4096, "the length messages state these limits");

namespace {

// JavaScript's \s: its white space and line terminators.
bool is_js_space(char32_t c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ' || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000 ||
         c == 0xfeff;
}

// JavaScript's "." without the s flag: anything but a line terminator.
bool is_js_any(char32_t c) { return c != '\n' && c != '\r' && c != 0x2028 && c != 0x2029; }

bool address_matches(std::string_view address) {
  std::size_t at;
  if (starts_with_ignoring_ascii_case(address, "https://")) {
    at = 8;
  } else if (starts_with_ignoring_ascii_case(address, "http://")) {
    at = 7;
  } else {
    return false;
  }
  if (at >= address.size()) return false;
  auto first = decode_utf8(address, at);
  if (!first || is_js_space(*first) || std::u32string_view(U"/$.?#").find(*first) != std::u32string_view::npos) {
    return false;
  }
  if (at >= address.size()) return false;
  auto second = decode_utf8(address, at);
  if (!second || !is_js_any(*second)) return false;
  while (at < address.size()) {
    auto rest = decode_utf8(address, at);
    if (!rest || is_js_space(*rest)) return false;
  }
  return true;
}

// A user name (and password) before the host: "http://alice:s3cret@host/".
bool names_a_user(std::string_view address) {
  const std::size_t start = address.find("://") + 3;
  const std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
  return address.substr(start, end - start).find('@') != std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> broken_form_rule(std::string_view name, std::string_view address) {
  if (name.empty()) return empty_name_message;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ')) return name_rule_message;
  }
  if (name.size() > longest_app_name) return name_length_message;
  if (address.empty()) return empty_address_message;
  if (address.size() > longest_app_address) return address_length_message;
  if (!address_matches(address)) return address_rule_message;
  if (names_a_user(address)) return address_sign_in_message;
  return std::nullopt;
}

}  // namespace vellmark::app_request
