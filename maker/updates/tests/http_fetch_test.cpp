/*
 * Runs the shared HTTP client against the local servers and checks the final address, status and
 * body a caller gets, and which redirects each rule follows. The fixture builds the requests, and
 * the server addresses come from the suite's set-up.
 */
#include "common/http_fetch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "local_servers.hpp"

namespace {

using namespace std::chrono_literals;
using vellmark::http::fetch;
using vellmark::http::FetchRequest;
using vellmark::http::RedirectRule;
using vellmark::updates::testing::LocalServersTest;

class HttpFetchTest : public LocalServersTest {
 protected:
  // Names the test CA, which signed the local server's certificate; without it the https cases
  // would fail on verification.
  static FetchRequest request(const std::string& url, RedirectRule rule) {
    FetchRequest request{url, ca_file(), 20s, 20s};
    request.redirects = rule;
    return request;
  }
};

// The caller learns where the redirects ended and with which status, and
// gets the body whatever that status.
TEST_F(HttpFetchTest, FinalStatusAndAddress) {
  struct Case {
    std::string name;
    std::string url;
    long status;
    std::string final_url;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"error status", http_base_ + send("gone", 404), 404, http_base_ + send("gone", 404), "gone"},
      {"redirects on http", http_base_ + "/redirect/2", 200, http_base_ + "/redirect/0", ""},
      {"redirects on https", https_base_ + "/redirect/1", 200, https_base_ + "/redirect/0", ""},
      {"from http to https", http_base_ + "/to-https?body=up", 200, https_base_ + "/send?body=up", "up"},
  };
  for (const Case& c : cases) {
    // `no_downgrade` fits all four cases; `https_only` would refuse the redirects that stay on
    // http.
    const auto fetched = fetch(request(c.url, RedirectRule::no_downgrade));
    ASSERT_TRUE(fetched) << c.name << ": " << fetched.error();
    EXPECT_EQ(fetched->status, c.status) << c.name;
    EXPECT_EQ(fetched->url, c.final_url) << c.name;
    // An empty expected body means that the case leaves the body unchecked.
    if (!c.body.empty()) {
      EXPECT_EQ(fetched->body, c.body) << c.name;
    }
  }
}

// The rules differ in one row, http to http. Both follow http to https and refuse https to http.
TEST_F(HttpFetchTest, RedirectRules) {
  struct Case {
    std::string name;
    std::string url;
    RedirectRule rule;
    bool followed;
  };
  const std::vector<Case> cases = {
      {"https only: http to http", http_base_ + "/redirect/1", RedirectRule::https_only, false},
      {"https only: http to https", http_base_ + "/to-https", RedirectRule::https_only, true},
      {"https only: https to http", https_base_ + "/to-http", RedirectRule::https_only, false},
      {"no downgrade: http to http", http_base_ + "/redirect/1", RedirectRule::no_downgrade, true},
      {"no downgrade: http to https", http_base_ + "/to-https", RedirectRule::no_downgrade, true},
      {"no downgrade: https to http", https_base_ + "/to-http", RedirectRule::no_downgrade, false},
  };
  for (const Case& c : cases) {
    // A refused redirect fails the whole fetch instead of returning the redirect answer, so
    // success alone shows that it was followed.
    EXPECT_EQ(static_cast<bool>(fetch(request(c.url, c.rule))), c.followed) << c.name;
  }
}

TEST_F(HttpFetchTest, SpeaksOnlyHttpAndHttps) {
  for (const RedirectRule rule : {RedirectRule::https_only, RedirectRule::no_downgrade}) {
    EXPECT_FALSE(fetch(request("file:///etc/hostname", rule)));
  }
}

}  // namespace
