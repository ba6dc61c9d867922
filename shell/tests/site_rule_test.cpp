/*
 * Tests how a request for a new window is sorted. same_site decides whether two hosts belong
 * together, place uses that with the scheme, the user's action and the way of opening to choose a
 * program window, the default browser or refusal. popup_unless_tab picks out scripted windows that
 * lead to another site, and has_popup_features tells from the asked size whether a window is
 * clearly meant as a pop-up.
 */
#include "site_rule.hpp"

#include <gtest/gtest.h>

namespace {

using shell::NewWindowPlace;

TEST(SiteRule, SameSiteFollowsTheRegistrableDomain) {
  const shell::SiteRule rule;
  struct Case {
    const char* site;
    const char* host;
    bool same;
  } cases[] = {
      {"mail.example.com", "mail.example.com", true},
      {"mail.example.com", "accounts.example.com", true},
      {"mail.example.com", "example.com", true},
      {"example.com", "deep.sub.example.com", true},
      {"Mail.Example.COM.", "mail.example.com", true},
      {"mail.example.com", "example.org", false},
      {"mail.example.com", "notexample.com", false},
      {"mail.example.com", "example.com.evil.test", false},
      // A public suffix is no one's site: two names under it are two sites.
      {"a.example.co.uk", "b.example.co.uk", true},
      {"example.co.uk", "other.co.uk", false},
      {"user.github.io", "other.github.io", false},
      // Addresses and single names are one site only with themselves.
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "localhost", false},
      {"localhost", "127.0.0.1", false},
      {"10.0.0.1", "0.1", false},
      {"", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(rule.same_site(c.site, c.host), c.same) << c.site << " / " << c.host;
}

TEST(SiteRule, ANewWindowGoesWhereABrowserTabWouldSendIt) {
  const shell::SiteRule rule;
  // The user's action comes first: without it even a link to the same site is refused. Then the
  // scheme counts: mailto goes to the default browser, a blank about page stays in the program,
  // and tel, file and javascript are refused. For http and https the same site stays in the
  // program and another site goes to the browser, unless a script opened the window.
  struct Case {
    const char* label;
    // The values are, in order, the opener's host, the new address's scheme and host, whether the
    // user acted, and whether a script asked for the window. The host is empty for schemes that
    // have none.
    shell::NewWindowRequest request;
    NewWindowPlace place;
  } cases[] = {
      {"link to the same site",
       {"mail.example.com", "https", "mail.example.com", true, false},
       NewWindowPlace::ProgramWindow},
      {"link to a sibling host",
       {"mail.example.com", "https", "docs.example.com", true, false},
       NewWindowPlace::ProgramWindow},
      {"link to another site", {"mail.example.com", "https", "news.test", true, false}, NewWindowPlace::DefaultBrowser},
      {"plain http to another site",
       {"mail.example.com", "http", "news.test", true, false},
       NewWindowPlace::DefaultBrowser},
      {"sign-in pop-up on another site",
       {"mail.example.com", "https", "login.provider.test", true, true},
       NewWindowPlace::ProgramWindow},
      {"blank pop-up its opener fills", {"mail.example.com", "about", "", true, true}, NewWindowPlace::ProgramWindow},
      {"mail address", {"mail.example.com", "mailto", "", true, false}, NewWindowPlace::DefaultBrowser},
      {"without the user's action",
       {"mail.example.com", "https", "mail.example.com", false, false},
       NewWindowPlace::Refused},
      {"pop-up without the user's action",
       {"mail.example.com", "https", "login.provider.test", false, true},
       NewWindowPlace::Refused},
      {"telephone number", {"mail.example.com", "tel", "", true, false}, NewWindowPlace::Refused},
      {"local file", {"mail.example.com", "file", "", true, false}, NewWindowPlace::Refused},
      {"script address", {"mail.example.com", "javascript", "", true, true}, NewWindowPlace::Refused},
  };
  for (const auto& c : cases) EXPECT_EQ(rule.place(c.request), c.place) << c.label;
}

TEST(SiteRule, AScriptedWindowToAnotherSiteIsAPopUpOnlyWithItsFeatures) {
  const shell::SiteRule rule;
  // Each false row lacks one condition: the site is the same, the window comes from a link and not
  // from a script, or it is blank and has no host yet. The first row is the same request that
  // place sends to a program window above.
  struct Case {
    const char* label;
    shell::NewWindowRequest request;
    bool popup_unless_tab;
  } cases[] = {
      {"window.open to another site", {"mail.example.com", "https", "login.provider.test", true, true}, true},
      {"plain http to another site", {"mail.example.com", "http", "news.test", true, true}, true},
      {"window.open on the same site", {"mail.example.com", "https", "docs.example.com", true, true}, false},
      {"a link to another site", {"mail.example.com", "https", "news.test", true, false}, false},
      {"a blank window its opener fills", {"mail.example.com", "about", "", true, true}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(rule.popup_unless_tab(c.request), c.popup_unless_tab) << c.label;
}

TEST(SiteRule, ASizeClearlyItsOwnMakesAPopUp) {
  // The opener is 1000 by 800 and the margin is 48 pixels either way. 952 by 848 is off by exactly
  // 48 in both directions and still no pop-up, while 951 or 849 is off by 49 and one such side is
  // enough. Zero means not asked, and a width alone decides nothing.
  struct Case {
    const char* label;
    shell::AskedSize asked;
    bool popup;
  } cases[] = {
      {"no size asked", {0, 0}, false},
      {"only a width", {500, 0}, false},
      {"the opener's size", {1000, 800}, false},
      {"off by a bar's height", {1000, 760}, false},
      {"just within the margin", {952, 848}, false},
      {"narrower", {951, 800}, true},
      {"taller", {1000, 849}, true},
      {"a small sign-in window", {500, 600}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::has_popup_features(c.asked, {1000, 800}), c.popup) << c.label;
}

}  // namespace
