/*
 * Asks for responses from a store with two readable assets and one that can't be unpacked, then
 * from an empty store. A response reports trouble in two separate texts: a notice when another
 * page stands in for the one asked for, and a failure when the entry exists but its data is bad.
 */
#include "asset_response.hpp"

#include <gtest/gtest.h>

#include "packed.hpp"

#include <string>
#include <vector>

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

TEST(AssetResponse, PagesWithThePolicyFallbacksWithANotice) {
  const auto index = packed("<p>home</p>"), style = packed("p{}");
  const unsigned char garbage[] = {1, 2, 3};
  const std::vector<shell::AssetEntry> entries = {{"/index.html", "text/html", index},
                                                  {"/style.css", "text/css", style},
                                                  {"/broken.js", "text/javascript", garbage}};
  const shell::AssetStore store{entries};
  const Headers policy = {{"Content-Security-Policy", "default-src 'self'"}};

  struct Case {
    // An empty path is reported as `/`, which is why its notice reads "asset / not found".
    const char* path;
    int status;
    std::string mime_type, bytes;
    Headers headers;
    std::string notice, failure;
  };
  const Case cases[] = {
      {"/index.html", 200, "text/html", "<p>home</p>", policy, "", ""},
      {"/style.css", 200, "text/css", "p{}", policy, "", ""},
      {"", 200, "text/html", "<p>home</p>", policy, "asset / not found, answering with /index.html", ""},
      {"/no/such.css", 200, "text/html", "<p>home</p>", policy,
       "asset /no/such.css not found, answering with /index.html", ""},
      {"/broken.js", 200, "", "", {}, "", "corrupt asset /broken.js"},
  };
  for (const auto& c : cases) {
    auto response = shell::asset_response(store, c.path, "default-src 'self'");
    EXPECT_EQ(response.status, c.status) << c.path;
    EXPECT_EQ(response.mime_type, c.mime_type) << c.path;
    EXPECT_EQ(response.bytes, c.bytes) << c.path;
    EXPECT_EQ(response.headers, c.headers) << c.path;
    EXPECT_EQ(response.notice, c.notice) << c.path;
    EXPECT_EQ(response.failure, c.failure) << c.path;
  }
  EXPECT_TRUE(shell::asset_response(store, "/index.html", "").headers.empty()) << "no policy, no header";
}

// With no index page to fall back on the status is 404. That is not a failure, so the failure text
// stays empty.
TEST(AssetResponse, AnEmptyStoreAnswersNotFound) {
  auto response = shell::asset_response(shell::AssetStore(), "/index.html", "default-src 'self'");
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.mime_type, "text/html");
  EXPECT_TRUE(response.bytes.empty());
  EXPECT_TRUE(response.failure.empty());
}

}  // namespace
