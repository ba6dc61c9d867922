#include "app_request/form_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vellmark::app_request::address_length_message;
using vellmark::app_request::address_rule_message;
using vellmark::app_request::address_sign_in_message;
using vellmark::app_request::broken_form_rule;
using vellmark::app_request::empty_address_message;
using vellmark::app_request::empty_name_message;
using vellmark::app_request::name_length_message;
using vellmark::app_request::name_rule_message;

TEST(FormRules, TheFirstBrokenRuleAsTheFormWordsIt) {
  struct Case {
    const char* label;
    std::string name, address;
    std::optional<std::string_view> broken;
  };
  const Case cases[] = {
      {"both fine", "My Site", "https://example.com/Path?Q=1", std::nullopt},
      {"name of spaces only", "   ", "http://ab", std::nullopt},
      {"empty name before empty address", "", "", empty_name_message},
      {"digit", "Site2", "http://ab", name_rule_message},
      {"slash", "a/b", "http://ab", name_rule_message},
      {"dots", "..", "http://ab", name_rule_message},
      {"ampersand", "Tom & Jerry", "http://ab", name_rule_message},
      {"markup", "A <b>", "http://ab", name_rule_message},
      {"NUL", std::string("My\0Site", 7), "http://ab", name_rule_message},
      {"accented letter", "Caf\xC3\xA9", "http://ab", name_rule_message},
      {"empty address", "Site", "", empty_address_message},
      {"scheme in capitals", "Site", "HTTPS://Example.com", std::nullopt},
      {"one character after the scheme", "Site", "http://a", address_rule_message},
      {"two characters after the scheme", "Site", "http://ab", std::nullopt},
      {"space first", "Site", "http:// ab", address_rule_message},
      {"full stop first", "Site", "http://.ab", address_rule_message},
      {"slash first", "Site", "http:///ab", address_rule_message},
      {"dollar first", "Site", "http://$ab", address_rule_message},
      {"space second passes the pattern", "Site", "http://a bc", std::nullopt},
      {"line feed second", "Site", "http://a\nb", address_rule_message},
      {"space later", "Site", "http://ab c", address_rule_message},
      {"no-break space later", "Site", "http://ab\xC2\xA0", address_rule_message},
      {"ideographic space later", "Site", "http://ab\xE3\x80\x80", address_rule_message},
      {"non-ASCII letters", "Site", "http://\xC3\xA9t\xC3\xA9.test/\xE6\x97\xA5", std::nullopt},
      {"malformed UTF-8", "Site", "http://ab\xC3", address_rule_message},
      {"leading space", "Site", " http://ab", address_rule_message},
      {"ftp", "Site", "ftp://ab", address_rule_message},
      {"no colon", "Site", "http//ab", address_rule_message},
      {"name as long as allowed", std::string(50, 'a'), "http://ab", std::nullopt},
      {"name a letter too long", std::string(51, 'a'), "http://ab", name_length_message},
      {"name of spaces too long", std::string(51, ' '), "", name_length_message},
      {"address as long as allowed", "Site", "http://ab/" + std::string(4086, 'x'), std::nullopt},
      {"address a byte too long", "Site", "http://ab/" + std::string(4087, 'x'), address_length_message},
      {"user and password", "Site", "http://alice:s3cret@host/", address_sign_in_message},
      {"user only", "Site", "https://alice@host", address_sign_in_message},
      {"at sign in the path", "Site", "https://host/@alice", std::nullopt},
      {"at sign in the query", "Site", "https://host?to=a@b", std::nullopt},
      {"at sign after a fragment", "Site", "https://host#a@b", std::nullopt},
  };
  for (const auto& c : cases) {
    auto broken = broken_form_rule(c.name, c.address);
    EXPECT_EQ(broken ? std::optional<std::string>(std::string(*broken)) : std::nullopt,
              c.broken ? std::optional<std::string>(std::string(*c.broken)) : std::nullopt)
        << c.label;
  }
}

}  // namespace
