#include "app_request/web_address.hpp"

#include <gtest/gtest.h>

namespace {

TEST(NormaliseWebAddress, AbsoluteAddressesOnly) {
  using vellmark::app_request::normalise_web_address;
  struct Case {
    std::string address;
    const char* normalised;  // nullptr: refused
  };
  const Case cases[] = {
      {"https://example.com", "https://example.com/"},
      {"http://127.0.0.1:8080/a b?q=1", "http://127.0.0.1:8080/a%20b?q=1"},
      {"HTTP://Example.COM/%41?x=%20", "http://example.com/%41?x=%20"},
      {"https://example.com:65535/", "https://example.com:65535/"},
      {"https://example.com:65536/", nullptr},
      {"example.com", nullptr},
      {"", nullptr},
      // Found by fuzzing: curl stopped at the NUL and accepted what came
      // before it, which create_app and the preview then took for the whole.
      {std::string("HTTP:/alEmxevi\0ew_w\U0001F600indoy", 28), nullptr},
      {std::string("https://example.com/\0", 21), nullptr},
  };
  for (const auto& c : cases) {
    auto result = normalise_web_address(c.address);
    if (c.normalised) {
      ASSERT_TRUE(result) << c.address << ": " << result.error();
      EXPECT_EQ(*result, c.normalised);
    } else {
      EXPECT_FALSE(result) << c.address;
    }
  }
}

}  // namespace
