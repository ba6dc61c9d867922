/*
 * Checks the page shown when a site cannot be loaded. unreachable_page_html takes the app's name,
 * the address, a LoadFailure and the target of the reload link; the failure supplies the
 * explanation and decides whether trying again is offered. Name and address are both outside text,
 * so they may only ever appear escaped.
 */
#include "unreachable_page.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "common/markup_escape.hpp"

namespace {

// Returns the targets in page order, for links whose href is in double quotes; one in single
// quotes would not be counted.
std::vector<std::string> link_targets(const std::string& html) {
  const std::regex link(R"re(<a [^>]*href="([^"]*)")re");
  std::vector<std::string> targets;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
    targets.push_back((*it)[1]);
  }
  return targets;
}

// Shared by the tests that expect a way to try again. It is built before main runs, so
// load_failure must not depend on globals of other files that are themselves set up at run time.
const shell::LoadFailure refused = shell::load_failure({shell::engine_errors::io, 39});

TEST(UnreachablePage, NamesTheAppTheFailureAndTheAddressAndOffersTryAgain) {
  const std::string html =
      shell::unreachable_page_html("Mail & <Co>", "http://127.0.0.1:9/in?box=1", refused, "app-action:reload");
  EXPECT_NE(html.find("<h1>Mail &amp; &lt;Co&gt; cannot reach its site</h1>"), std::string::npos) << html;
  // The expected text is taken from the failure and escaped the same way as in the page, so the
  // test holds when the wording changes.
  EXPECT_NE(html.find(vellmark::escape_markup(refused.what)), std::string::npos);
  EXPECT_NE(html.find("http://127.0.0.1:9/in?box=1"), std::string::npos);
  EXPECT_NE(html.find(">Try Again</a>"), std::string::npos);
  EXPECT_EQ(link_targets(html), std::vector<std::string>{"app-action:reload"});
}

TEST(UnreachablePage, WhatASiteControlsCannotMakeMarkup) {
  // The address comes from the site (a redirect, a link) and the name from
  // whoever made the app.
  const std::string address = "http://x.test/?q=\"><script>alert(1)</script><a href='y'>";
  const std::string html = shell::unreachable_page_html("<script>", address, refused, "app-action:reload");
  EXPECT_NE(html.find("http://x.test/?q=&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;a href=&apos;y&apos;&gt;"),
            std::string::npos)
      << html;
  // Covers both inputs at once, as the name is itself a script tag here and the address contains
  // another.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  // The address carries an opening link tag of its own. A count of one shows that it stayed text
  // and only the reload link is real.
  EXPECT_EQ(link_targets(html).size(), 1u);
  EXPECT_NE(html.find("content=\"default-src 'none';"), std::string::npos);
  EXPECT_FALSE(std::regex_search(html, std::regex(R"(\son[a-z]+\s*=)", std::regex::icase)));
}

TEST(UnreachablePage, ARefusedCertificateOffersNoWayPast) {
  const auto failure = shell::certificate_failure(shell::engine_errors::tls_unknown_ca);
  const std::string html =
      shell::unreachable_page_html("Mail", "https://127.0.0.1:8443/", failure, "app-action:reload");
  EXPECT_NE(html.find(vellmark::escape_markup(failure.what)), std::string::npos) << html;
  EXPECT_NE(html.find("https://127.0.0.1:8443/"), std::string::npos);
  EXPECT_EQ(html.find("Try Again"), std::string::npos);
  // Neither the link nor a sentence about trying again may appear, since a rejected certificate is
  // not to be presented as something that passes by waiting.
  EXPECT_EQ(html.find("tries again"), std::string::npos);
  EXPECT_TRUE(link_targets(html).empty()) << html;
}

TEST(UnreachablePage, AnAppWithoutANameStillSaysWhatCannotBeReached) {
  // An empty name is replaced by "The app", so the heading does not begin with a gap.
  const std::string html = shell::unreachable_page_html("", "http://127.0.0.1:9/", refused, "app-action:reload");
  EXPECT_NE(html.find("<h1>The app cannot reach its site</h1>"), std::string::npos) << html;
}

}  // namespace
