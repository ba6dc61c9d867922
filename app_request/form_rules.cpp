#include "app_request/form_rules.hpp"

#include <cstdint>
#include <string>

#include "common/app_limits.hpp"

namespace vellmark::app_request {

// The form's messages say the limits in words.
static_assert(longest_app_name == 50 && longest_app_address == 4096, "the length messages state these limits");

namespace {

// One code point from UTF-8 at `at`, which moves past it; nothing for a
// malformed sequence (a JavaScript string cannot hold one).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
  if (length == 0 || text.size() - at < length) return std::nullopt;
  char32_t code = length == 1 ? lead : lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xc0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3f);
  }
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return std::nullopt;
  at += length;
  return code;
}

// JavaScript's \s: its white space and line terminators.
bool is_js_space(char32_t c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ' || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000 ||
         c == 0xfeff;
}

// JavaScript's "." without the s flag: anything but a line terminator.
bool is_js_any(char32_t c) { return c != '\n' && c != '\r' && c != 0x2028 && c != 0x2029; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool address_matches(std::string_view address) {
  std::size_t at;
  if (starts_with_ignoring_case(address, "https://")) {
    at = 8;
  } else if (starts_with_ignoring_case(address, "http://")) {
    at = 7;
  } else {
    return false;
  }
  if (at >= address.size()) return false;
  auto first = next_code_point(address, at);
  if (!first || is_js_space(*first) || std::u32string_view(U"/$.?#").find(*first) != std::u32string_view::npos) {
    return false;
  }
  if (at >= address.size()) return false;
  auto second = next_code_point(address, at);
  if (!second || !is_js_any(*second)) return false;
  while (at < address.size()) {
    auto rest = next_code_point(address, at);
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
