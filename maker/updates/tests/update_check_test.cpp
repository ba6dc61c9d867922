/*
 * Runs check_for_updates against local servers and looks at both things it leaves behind: its
 * answer and the text of the GuardedText passed in. A usable manifest replaces that text whatever
 * its version, while a rejected check has to leave it alone, so the tests pair the two. A case
 * builds its UpdateCheck from a server path, then changes the field under test if there is one.
 */
#include "maker/updates/update_check.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "local_servers.hpp"

namespace {

using namespace std::chrono_literals;
using vellmark::GuardedText;
using vellmark::updates::check_for_updates;
using vellmark::updates::UpdateCheck;
using vellmark::updates::testing::LocalServersTest;
using vellmark::updates::testing::percent_encoded;

const std::string kBefore = "https://127.0.0.1/stored-before";

// The local servers, and the update check as the maker runs it against them.
class UpdateCheckTest : public LocalServersTest {
 protected:
  // Generous limits: only the stall tests wait for them.
  static UpdateCheck check(const std::string& path) {
    // Version 0.0.2 is what the manifests are measured against: 0.0.3 is newer, 0.0.2 and 0.0.1
    // are not.
    return UpdateCheck{https_base_ + path, ca_file(), 20s, 20s, "0.0.2"};
  }
  void SetUp() override { update_url_.text = kBefore; }

  GuardedText update_url_;
};

// The check's answer as the page sees it: true, false, or rejected (nothing).
std::optional<bool> outcome(const vellmark::Result<bool>& answer) {
  // A failed check becomes nothing, so that it cannot pass for a manifest that was read and is not
  // newer. The error text is dropped.
  if (!answer) return std::nullopt;
  return *answer;
}
constexpr std::optional<bool> kRejected = std::nullopt;

TEST_F(UpdateCheckTest, ManifestBodies) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::optional<bool> answer;
    std::string update_url;  // afterwards
  };
  // "v0.0.3" is no valid version, so its row answers false, yet the manifest is usable and its url
  // is stored. The 404 row is accepted and the 500 row is not because the body decides, not the
  // status.
  const std::vector<Case> cases = {
      {"newer", 200, R"({"version":"0.0.3","url":"https://127.0.0.1/dl"})", true, "https://127.0.0.1/dl"},
      {"same version", 200, R"({"version":"0.0.2","url":"https://127.0.0.1/dl"})", false, "https://127.0.0.1/dl"},
      {"older, members swapped", 200, R"({"url":"https://127.0.0.1/old","version":"0.0.1"})", false,
       "https://127.0.0.1/old"},
      {"extra members", 200,
       R"({"name":"Vellmark","version":"0.1.0","notes":[1,{"a":null}],"url":"https://127.0.0.1/x","n":2.5})", true,
       "https://127.0.0.1/x"},
      {"invalid version", 200, R"({"version":"v0.0.3","url":"https://127.0.0.1/v"})", false, "https://127.0.0.1/v"},
      {"url kept as decoded", 200, " \n{\"version\":\"0.0.3\",\"url\":\" HTTPS:\\/\\/h\\u00e9 \"}\r\n ", true,
       " HTTPS://h\u00e9 "},
      {"array of two", 200, R"(["0.0.3","https://127.0.0.1/a"])", true, "https://127.0.0.1/a"},
      {"status 404 with a usable manifest", 404, R"({"version":"0.0.3","url":"https://127.0.0.1/404"})", true,
       "https://127.0.0.1/404"},
      {"duplicate version", 200, R"({"version":"0.0.3","version":"0.0.3","url":"https://127.0.0.1/d"})", kRejected,
       kBefore},
      {"array of three", 200, R"(["0.0.3","https://127.0.0.1/a","x"])", kRejected, kBefore},
      {"array of one", 200, R"(["0.0.3"])", kRejected, kBefore},
      {"missing url", 200, R"({"version":"0.0.3"})", kRejected, kBefore},
      {"version not a string", 200, R"({"version":3,"url":"https://127.0.0.1/n"})", kRejected, kBefore},
      {"text after the document", 200, R"({"version":"0.0.3","url":"https://127.0.0.1/t"} x)", kRejected, kBefore},
      {"error page", 500, "Internal Server Error", kRejected, kBefore},
      {"empty body", 200, "", kRejected, kBefore},
  };
  for (const Case& c : cases) {
    // An earlier row may have stored its own url; without the reset a rejected row would be
    // compared with that.
    update_url_.text = kBefore;
    EXPECT_EQ(outcome(check_for_updates(check(send(c.body, c.status)), update_url_)), c.answer) << c.name;
    EXPECT_EQ(update_url_.text, c.update_url) << c.name;
  }
}

TEST_F(UpdateCheckTest, SendsOnlyAcceptAmongItsOwnHeaders) {
  // The url of this manifest is the list of received headers as JSON text. A failed check has to
  // end the test here, since kBefore is not JSON and parse would throw.
  ASSERT_EQ(outcome(check_for_updates(check("/headers"), update_url_)), false);
  const auto received = nlohmann::json::parse(update_url_.text);
  std::vector<std::string> names;
  for (const auto& header : received) {
    names.push_back(header[0]);
    if (header[0] == "Accept") {
      EXPECT_EQ(header[1], "*/*");
    }
  }
  // Comparing the whole list fixes the order too, and fails on a further header such as
  // User-Agent.
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "Accept"}));
}

TEST_F(UpdateCheckTest, FollowsAtMostTenRedirects) {
  EXPECT_EQ(outcome(check_for_updates(check("/redirect/10"), update_url_)), true);
  EXPECT_EQ(update_url_.text, "https://127.0.0.1/chain-end");

  update_url_.text = kBefore;
  EXPECT_EQ(outcome(check_for_updates(check("/redirect/11"), update_url_)), kRejected);
  EXPECT_EQ(update_url_.text, kBefore);
}

TEST_F(UpdateCheckTest, RefusesARedirectToPlainHttp) {
  // This version is newer than 0.0.2, so a redirect that was followed would show up as true.
  const std::string body = R"({"version":"0.0.3","url":"https://127.0.0.1/plain"})";
  EXPECT_EQ(outcome(check_for_updates(check("/to-http?body=" + percent_encoded(body)), update_url_)), kRejected);
  EXPECT_EQ(update_url_.text, kBefore);
}

TEST_F(UpdateCheckTest, RefusesAnUntrustedCertificate) {
  const std::string path = send(R"({"version":"0.0.3","url":"https://127.0.0.1/dl"})");
  // The empty name selects the system's certificates. The path is served as usual, so only the CA
  // differs from a check that succeeds.
  for (const std::string& ca : {other_ca_file(), std::string()}) {
    UpdateCheck untrusted = check(path);
    untrusted.ca_file = ca;
    EXPECT_EQ(outcome(check_for_updates(untrusted, update_url_)), kRejected) << "CA file \"" << ca << '"';
    EXPECT_EQ(update_url_.text, kBefore);
  }
}

TEST_F(UpdateCheckTest, TimeLimits) {
  struct Case {
    std::string name;
    std::string path;
    std::chrono::milliseconds response_limit, body_limit;
    bool answer;
  };
  // The limits are given as response, then body. Each failing row puts 1 s on the wait that stalls
  // and 20 s on the other. The last row takes 1 s + 1 s = 2 s, above 1.6 s, so one clock shared by
  // both waits would reject it.
  const std::vector<Case> cases = {
      {"body stalls after the headers", "/stall-body", 20s, 1s, false},
      {"headers never come", "/slow?head=30", 1s, 20s, false},
      // Each wait stays under its own limit although together they exceed either.
      {"two separate limits", "/slow?head=1&body=1", 1600ms, 1600ms, true},
  };
  for (const Case& c : cases) {
    update_url_.text = kBefore;
    UpdateCheck limited = check(c.path);
    limited.response_limit = c.response_limit;
    limited.body_limit = c.body_limit;
    EXPECT_EQ(outcome(check_for_updates(limited, update_url_)), c.answer ? std::optional(true) : kRejected) << c.name;
    EXPECT_EQ(update_url_.text, c.answer ? "https://127.0.0.1/slow" : kBefore) << c.name;
  }
}

// A manifest is read up to 1 MiB; a longer body fails the check, whether it
// announces its length or not.
TEST_F(UpdateCheckTest, BodyIsReadUpToOneMebibyte) {
  // The sizes below are written out around 1 MiB, so they test the edge only while the constant
  // has this value.
  ASSERT_EQ(vellmark::updates::manifest_limit_bytes, std::size_t{1} << 20);
  struct Case {
    std::size_t size;
    bool with_length;
    std::optional<bool> answer;
  };
  // 1 << 20 is 1048576 bytes, the longest body accepted; 1048577 is rejected. Without an announced
  // length the excess shows only while the body is being read, so both sizes run both ways.
  const Case cases[] = {
      {1 << 20, true, true},
      {1 << 20, false, true},
      {(1 << 20) + 1, true, kRejected},
      {(1 << 20) + 1, false, kRejected},
      {64 << 20, false, kRejected},
  };
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.size) + (c.with_length ? " bytes with a length" : " bytes without");
    update_url_.text = kBefore;
    const std::string path = "/padded?size=" + std::to_string(c.size) + "&length=" + (c.with_length ? "1" : "0");
    EXPECT_EQ(outcome(check_for_updates(check(path), update_url_)), c.answer) << label;
    // This asks whether c.answer holds a value, not which one; that is enough because the rows
    // hold only true or nothing.
    EXPECT_EQ(update_url_.text, c.answer ? "https://127.0.0.1/padded" : kBefore) << label;
  }
}

TEST_F(UpdateCheckTest, NoServerIsRejected) {
  // Nothing listens on port 1.
  UpdateCheck nowhere = check("/");
  // Replaced whole, because check() puts the running server's address in front of its path.
  nowhere.manifest_url = "https://127.0.0.1:1/updates.json";
  EXPECT_EQ(outcome(check_for_updates(nowhere, update_url_)), kRejected);
  EXPECT_EQ(update_url_.text, kBefore);
}

}  // namespace
