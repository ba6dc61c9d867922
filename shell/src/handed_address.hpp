#pragma once
// Where an address handed to a running site app goes (a link opened with
// it from another program, or `vellmark open`): a page of its own site is
// shown in the app, any other web address goes to the default browser, and
// anything else is refused with its reason.
#include <cstddef>
#include <string>
#include <string_view>

#include "site_rule.hpp"

namespace shell {

// The parts of the address the decision needs, as a URI parser gave them.
struct HandedAddress {
  std::string scheme;  // lower case
  std::string host;
  bool has_user_info = false;
  std::size_t length = 0;  // of the whole address, in bytes
};

enum class HandedPlace { App, DefaultBrowser, Refused };

struct HandedDecision {
  HandedPlace place = HandedPlace::Refused;
  std::string reason;  // for Refused: why, to print after the address
};

HandedDecision place_handed_address(const SiteRule& rule, std::string_view site_host, const HandedAddress& address);

}  // namespace shell
