/*
 * Checks where an address handed to the program goes: to its own window, to the default browser,
 * or nowhere, with a reason. Addresses come already split into parts, and the host is compared
 * with the site's under a default `SiteRule`; http and https count alike.
 */
#include "handed_address.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using shell::HandedAddress;
using shell::HandedPlace;

TEST(HandedAddress, PagesOfTheSiteStayAndOthersGoToTheBrowser) {
  const shell::SiteRule rule;
  const struct {
    const char* name;
    const char* site_host;
    // Scheme, host, whether there is a user name or password, and length in bytes. The lengths are
    // set for the case, not measured from an address.
    HandedAddress address;
    HandedPlace place;
    // Empty unless the address is refused. The file, script and mail cases also lack a host and
    // still report the scheme, so that reason comes before the missing host.
    const char* reason;
  } cases[] = {
      {"the site itself", "mail.example.com", {"https", "mail.example.com", false, 40}, HandedPlace::App, ""},
      {"the site over http", "mail.example.com", {"http", "mail.example.com", false, 40}, HandedPlace::App, ""},
      {"another name of the site",
       "mail.example.com",
       {"https", "calendar.example.com", false, 40},
       HandedPlace::App,
       ""},
      {"another site", "mail.example.com", {"https", "example.org", false, 40}, HandedPlace::DefaultBrowser, ""},
      {"a local server", "127.0.0.1", {"http", "127.0.0.1", false, 30}, HandedPlace::App, ""},
      {"another local name", "127.0.0.1", {"http", "localhost", false, 30}, HandedPlace::DefaultBrowser, ""},
      {"a local file",
       "mail.example.com",
       {"file", "", false, 20},
       HandedPlace::Refused,
       "only http and https addresses are opened"},
      {"a script",
       "mail.example.com",
       {"javascript", "", false, 20},
       HandedPlace::Refused,
       "only http and https addresses are opened"},
      {"a mail address",
       "mail.example.com",
       {"mailto", "", false, 20},
       HandedPlace::Refused,
       "only http and https addresses are opened"},
      {"a password",
       "mail.example.com",
       {"https", "mail.example.com", true, 40},
       HandedPlace::Refused,
       "an address with a user name or password is not opened"},
      {"no host", "mail.example.com", {"https", "", false, 8}, HandedPlace::Refused, "the address names no host"},
      {"at the length limit", "mail.example.com", {"https", "mail.example.com", false, 4096}, HandedPlace::App, ""},
      {"over it",
       "mail.example.com",
       {"https", "mail.example.com", false, 4097},
       HandedPlace::Refused,
       "the address is longer than 4096 bytes"},
  };
  for (const auto& c : cases) {
    const shell::HandedDecision decision = shell::place_handed_address(rule, c.site_host, c.address);
    EXPECT_EQ(decision.place, c.place) << c.name;
    EXPECT_EQ(decision.reason, c.reason) << c.name;
  }
}

}  // namespace
