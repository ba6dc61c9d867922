#include "handed_address.hpp"

#include "common/app_limits.hpp"

namespace shell {

HandedDecision place_handed_address(const SiteRule& rule, std::string_view site_host, const HandedAddress& address) {
  // The limits an app's own address is made with: an address no app could
  // be made for is no page of its site either.
  if (address.length > vellmark::longest_app_address) {
    return {HandedPlace::Refused,
            "the address is longer than " + std::to_string(vellmark::longest_app_address) + " bytes"};
  }
  if (address.scheme != "http" && address.scheme != "https") {
    return {HandedPlace::Refused, "only http and https addresses are opened"};
  }
  // Whoever handed it over could have put a password there, and the app
  // would keep it in its history.
  if (address.has_user_info) return {HandedPlace::Refused, "an address with a user name or password is not opened"};
  if (address.host.empty()) return {HandedPlace::Refused, "the address names no host"};
  if (rule.same_site(site_host, address.host)) return {HandedPlace::App, ""};
  return {HandedPlace::DefaultBrowser, ""};
}

}  // namespace shell
