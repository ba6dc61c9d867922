#include "common/handed_address_check.hpp"

#include <glib.h>

#include "common/app_limits.hpp"
#include "common/ascii_case.hpp"

namespace vellmark {

AddressParts address_parts(std::string_view address) {
  AddressParts parts;
  parts.length = address.size();
  // A NUL inside would end the text early for the parser.
  if (address.find('\0') != std::string_view::npos) return parts;
  const std::string text(address);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return parts;
  parts.scheme = ascii_lower(g_uri_get_scheme(uri));
  if (const char* host = g_uri_get_host(uri)) parts.host = host;
  parts.has_user_info = g_uri_get_userinfo(uri) != nullptr;
  g_uri_unref(uri);
  return parts;
}

Status check_handed_address(const AddressParts& address) {
  // The limits an app's own address is made with: an address no app could
  // be made for is no page of its site either.
  if (address.length > longest_app_address) {
    return Error{"the address is longer than " + std::to_string(longest_app_address) + " bytes"};
  }
  if (address.scheme != "http" && address.scheme != "https") return Error{"only http and https addresses are opened"};
  // Whoever handed it over could have put a password there, and the app
  // would keep it in its history.
  if (address.has_user_info) return Error{"an address with a user name or password is not opened"};
  if (address.host.empty()) return Error{"the address names no host"};
  return Status::ok();
}

}  // namespace vellmark
