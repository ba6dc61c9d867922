#include "common/handed_address_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HandedAddressCheck, WebAddressesWithAHostPassAndTheRestSayWhy) {
  const std::string longest = "https://example.com/" + std::string(4096 - 20, 'a');
  const struct {
    std::string address;
    const char* refusal;  // empty: it passes
  } cases[] = {
      {"https://example.com/inbox?q=1#top", ""},
      {"http://127.0.0.1:8080/", ""},
      {"HTTPS://Example.COM/", ""},
      {"https://[::1]/", ""},
      {longest, ""},
      {longest + "a", "the address is longer than 4096 bytes"},
      {"file:///etc/passwd", "only http and https addresses are opened"},
      {"javascript:alert(1)", "only http and https addresses are opened"},
      {"mailto:someone@example.com", "only http and https addresses are opened"},
      {"example.com/inbox", "only http and https addresses are opened"},
      {"", "only http and https addresses are opened"},
      {std::string("https://example.com/\0https://evil.example/", 42), "only http and https addresses are opened"},
      {"https://user:secret@example.com/", "an address with a user name or password is not opened"},
      {"https://user@example.com/", "an address with a user name or password is not opened"},
      {"https://@example.com/", "an address with a user name or password is not opened"},
      {"https:///inbox", "the address names no host"},
      {"https:inbox", "the address names no host"},
  };
  for (const auto& c : cases) {
    const vellmark::Status checked = vellmark::check_handed_address(vellmark::address_parts(c.address));
    EXPECT_EQ(checked ? "" : checked.error(), c.refusal) << c.address;
  }
}

TEST(HandedAddressCheck, PartsComeFromTheParser) {
  const vellmark::AddressParts parts = vellmark::address_parts("HTTPS://Mail.Example.com:8443/a");
  EXPECT_EQ(parts.scheme, "https");
  EXPECT_EQ(parts.host, "Mail.Example.com");
  EXPECT_FALSE(parts.has_user_info);
  EXPECT_EQ(parts.length, 31U);
}

}  // namespace
