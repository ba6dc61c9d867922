/*
 * Checks the HTML that stopped_page_html builds from a page's address and a reload target. The
 * address is text from outside and must appear escaped, and the page may hold just one link and
 * nothing that runs or loads.
 */
#include "stopped_page.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(StoppedPage, ShowsTheAddressAsTextAndOneReloadLink) {
  // Tries to end an attribute, start a script and add a link. The @RELOAD@ at its end must come
  // out unchanged, so filling in the reload target must not reach into the address.
  const std::string address = "http://127.0.0.1/p?q=\"><script>alert(1)</script><a href='x'>@RELOAD@";
  const std::string html = shell::stopped_page_html(address, "app-action:reload");
  EXPECT_NE(html.find("http://127.0.0.1/p?q=&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;a href=&apos;x&apos;&gt;"
                      "@RELOAD@"),
            std::string::npos)
      << html;
  EXPECT_EQ(html.find("<script"), std::string::npos);
  // The delimiter re is needed because the pattern contains a parenthesis followed by a quote,
  // which would end a plain raw string.
  const std::regex link(R"re(<a [^>]*href="([^"]*)")re");
  std::vector<std::string> targets;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
    targets.push_back((*it)[1]);
  }
  EXPECT_EQ(targets, std::vector<std::string>{"app-action:reload"});
}

TEST(StoppedPage, ForbidsScriptsAndLoadsAndHasNoHandlers) {
  const std::string html = shell::stopped_page_html("http://127.0.0.1/", "app-action:reload");
  EXPECT_NE(html.find("content=\"default-src 'none';"), std::string::npos);
  EXPECT_FALSE(std::regex_search(html, std::regex(R"(\son[a-z]+\s*=)", std::regex::icase)));
  EXPECT_FALSE(std::regex_search(html, std::regex(R"((src|url)\s*[=(])", std::regex::icase)));
}

}  // namespace
