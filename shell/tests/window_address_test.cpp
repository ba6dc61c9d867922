#include "window_address.hpp"

#include <gtest/gtest.h>

namespace {

TEST(WindowAddress, WebAddressesStayAndPathsGoToTheAssetStore) {
  struct Case {
    const char* url;
    const char* address;
    bool asset_page;
  };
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

}  // namespace
