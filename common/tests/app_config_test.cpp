/*
 * Runs check_app_config over a table of addresses and titles and compares the error text, with an
 * empty one standing for success. The rows pin down which schemes pass, capitals included, and
 * both sides of each length limit.
 */
#include "common/app_config.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CheckAppConfig, OnlyAWebAddressAndATitleOfAnAppsLength) {
  struct Case {
    const char* label;
    vellmark::AppConfig config;
    std::string error;  // empty: fine
  };
  // Fifty two-byte letters make 100 bytes but 50 characters, so their row passes only if the
  // title's characters are counted, not its bytes.
  std::string accented;
  for (int i = 0; i < 50; ++i) accented += "\xc3\xa9";
  const Case cases[] = {
      {"plain", {"https://mail.example/", "Mail"}, ""},
      {"scheme in capitals", {"HTTP://mail.example/", "Mail"}, ""},
      {"empty title", {"http://mail.example/", ""}, ""},
      {"a local file", {"file:///home/me/.ssh/id_rsa", "Keys"}, "the address is not an http or https address"},
      {"no scheme", {"mail.example", "Mail"}, "the address is not an http or https address"},
      {"http without slashes", {"http:mail.example", "Mail"}, "the address is not an http or https address"},
      {"javascript", {"javascript:alert(1)", "Mail"}, "the address is not an http or https address"},
      {"empty address", {"", "Mail"}, "the address is not an http or https address"},
      {"address as long as allowed", {"https://a/" + std::string(4086, 'x'), "Mail"}, ""},
      {"address a byte too long",
       {"https://a/" + std::string(4087, 'x'), "Mail"},
       "the address is longer than 4096 bytes"},
      {"fifty accented letters", {"https://a/", accented}, ""},
      {"a title too long", {"https://a/", accented + "x"}, "the title is longer than 50 characters"},
      {"a huge title", {"https://a/", std::string(17 << 20, 'a')}, "the title is longer than 50 characters"},
  };
  for (const auto& c : cases) {
    const vellmark::Status checked = vellmark::check_app_config(c.config);
    // error() on a success aborts the program, so it is called only for a failed check.
    EXPECT_EQ(checked ? std::string() : checked.error(), c.error) << c.label;
  }
}

}  // namespace
