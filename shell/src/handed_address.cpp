/*
 * Checks that the address is acceptable before asking the site rule, so the rule only ever
 * compares hosts of addresses that passed.
 */
#include "handed_address.hpp"

namespace shell {

HandedDecision place_handed_address(const SiteRule& rule, std::string_view site_host, const HandedAddress& address) {
  if (const vellmark::Status checked = vellmark::check_handed_address(address); !checked) {
    return {HandedPlace::Refused, checked.error()};
  }
  if (rule.same_site(site_host, address.host)) return {HandedPlace::App, ""};
  return {HandedPlace::DefaultBrowser, ""};
}

}  // namespace shell
