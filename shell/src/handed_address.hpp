#pragma once
// Where an address handed to a running site app goes (a link opened with
// it from another program, or `vellmark open`): a page of its own site is
// shown in the app, any other web address goes to the default browser, and
// anything else is refused with its reason.
#include <string>
#include <string_view>

#include "common/handed_address_check.hpp"
#include "site_rule.hpp"

namespace shell {

using HandedAddress = vellmark::AddressParts;

enum class HandedPlace { App, DefaultBrowser, Refused };

struct HandedDecision {
  HandedPlace place = HandedPlace::Refused;
  std::string reason;  // for Refused: why, to print after the address
};

HandedDecision place_handed_address(const SiteRule& rule, std::string_view site_host, const HandedAddress& address);

}  // namespace shell
