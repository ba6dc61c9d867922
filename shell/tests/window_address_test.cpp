/*
 * Runs three tables of plain cases through the address helpers: one turns what a window is asked
 * to open into a full address, one reads an address's scheme, and one decides whether a window may
 * go to an address. Each loop uses expectations that do not stop the test, so one wrong row leaves
 * the others checked.
 */
#include "window_address.hpp"

#include <gtest/gtest.h>

namespace {

TEST(WindowAddress, WebAddressesStayAndPathsGoToTheAssetStore) {
  struct Case {
    const char* url;
    const char* address;
    bool asset_page;
  };
  // A path with or without its leading slash ends up with exactly one after the base: index.html
  // gains it, /style/a.css keeps its own. The upper-case web address must come back unchanged, so
  // the scheme is compared without regard to case.
  const Case cases[] = {
      {"index.html", "vellmark://localhost/index.html", true},
      {"/style/a.css", "vellmark://localhost/style/a.css", true},
      {"", "vellmark://localhost/", true},
      {"https://example.com/a?b", "https://example.com/a?b", false},
      {"HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM", false},
  };
  for (const auto& c : cases) {
    auto result = shell::window_address(c.url, "vellmark://localhost");
    EXPECT_EQ(result.address, c.address) << c.url;
    EXPECT_EQ(result.asset_page, c.asset_page) << c.url;
  }
}

// The scheme comes back in lower case, and an empty string means there is none. A leading digit, a
// space before the colon or nothing before it all give the empty string, while plus signs and dots
// may follow the first letter.
TEST(WindowAddress, SchemesAreReadAsTheStandardWritesThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"vellmark://localhost/index.html", "vellmark"},
      {"VellMark-File://localhost/a", "vellmark-file"},
      {"https://a", "https"},
      {"about:blank", "about"},
      {"no scheme here", ""},
      {"1http://a", ""},
      {"://a", ""},
      {"", ""},
      {"a b:c", ""},
      {"web+app.x:y", "web+app.x"},
  };
  for (const auto& [address, scheme] : cases) EXPECT_EQ(shell::address_scheme(address), scheme) << address;
}

TEST(WindowAddress, ASiteWindowNeverGoesToTheApplicationsOwnPagesOrFiles) {
  shell::ShellNames names;
  names.scheme = "vellmark";
  constexpr const char* site = "https://example.com/";
  struct Case {
    const char* address;
    const char* site;
    bool shows_assets;
    bool allowed;
  };
  // Only a window whose own site is a file may go to another file; an empty site does not count as
  // one.
  const Case cases[] = {
      {"https://example.com/next", site, false, true},
      {"about:blank", site, false, true},
      {"", site, false, true},
      {"vellmark://localhost/index.html", site, false, false},
      {"VELLMARK://localhost/index.html", site, false, false},
      {"vellmark-file://localhost/etc/passwd", site, false, false},
      {"Vellmark-File://localhost/a", site, false, false},
      // A file dropped on a site's page that the page did not take.
      {"file:///home/me/report.pdf", site, false, false},
      {"FILE:///etc/passwd", site, false, false},
      {"file:///home/me/b.html", "file:///home/me/a.html", false, true},
      {"file:///home/me/b.html", "", false, false},
      {"vellmark://localhost/index.html", site, true, true},
      {"vellmark-file://localhost/a.png", site, true, true},
      {"https://example.com/", site, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::navigation_allowed(names, c.shows_assets, c.address, c.site), c.allowed)
        << c.address << (c.shows_assets ? " from the application's page" : " from a site");
  }
}

}  // namespace
