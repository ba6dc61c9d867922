#include "app_request/form_address.hpp"

#include <gtest/gtest.h>

namespace {

// Expected values are what the page's normaliseAddress answers for the same
// text (scheme and host lower-cased by the engine's toLowerCase).
TEST(FormAddress, OnlySchemeAndHostLowerCased) {
  using vellmark::app_request::normalise_form_address;
  struct Case {
    const char* label;
    const char* typed;
    const char* sent;
  };
  const Case cases[] = {
      {"path, query and fragment kept", "HTTP://Example.COM/Path?Q=A#F", "http://example.com/Path?Q=A#F"},
      {"no slash added", "HTTPS://EXAMPLE.COM", "https://example.com"},
      {"query right after the host", "http://HOST?Q", "http://host?Q"},
      {"fragment right after the host", "http://HOST#FRAG", "http://host#FRAG"},
      {"user info and port kept", "https://User:PW@Host.COM:8080/X", "https://User:PW@host.com:8080/X"},
      {"user info ends at the last @", "http://A@B@HOST/", "http://A@B@host/"},
      {"colon in the user info",
       "http://\xC3\x80"
       "B:80@CD/",
       "http://\xC3\x80"
       "B:80@cd/"},
      {"anything after the last colon is the port", "http://HOST:ABC/", "http://host:ABC/"},
      {"IPv6 literal", "http://[FE80::1]/X", "http://[fe80::1]/X"},
      {"IPv6 literal with port", "http://[FE80::1]:8080/", "http://[fe80::1]:8080/"},
      {"other schemes", "SVN+SSH://HOST", "svn+ssh://host"},
      {"empty host", "http:///PATH", "http:///PATH"},
      {"space in the host", "http://A B/", "http://a b/"},
      {"line feed in the host", "http://ABC\nDEF/G", "http://abc\ndef/G"},
      {"no scheme", "example.com", "example.com"},
      {"no slashes", "mailto:X", "mailto:X"},
      {"one slash", "HTTP:/X", "HTTP:/X"},
      {"scheme starting with a digit", "1HTTP://HOST", "1HTTP://HOST"},
      {"empty", "", ""},
      // Unicode: non-ASCII capitals, a mapping to two code points, the final
      // sigma (a full stop does not end a word for it, a slash ends the host),
      // the Kelvin sign and capital sharp s.
      {"accented capitals", "http://\xC3\x89T\xC3\x89.test/\xC3\x89", "http://\xC3\xA9t\xC3\xA9.test/\xC3\x89"},
      {"dotted capital I", "http://\xC4\xB0.test", "http://i\xCC\x87.test"},
      {"sigma before a full stop", "http://\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3.test",
       "http://\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83.test"},
      {"sigma at the end of the host", "http://test.\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3/",
       "http://test.\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82/"},
      {"sigma alone", "http://\xCE\xA3.test", "http://\xCF\x83.test"},
      {"sigma before a combining accent", "http://\xCE\x91\xCE\xA3\xCC\x81/", "http://\xCE\xB1\xCF\x82\xCC\x81/"},
      {"Kelvin sign", "http://\xE2\x84\xAA.test", "http://k.test"},
      {"capital sharp s", "http://\xE1\xBA\x9E.test", "http://\xC3\x9F.test"},
      {"host that is not UTF-8 kept", "HTTP://AB\xC3/", "http://AB\xC3/"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalise_form_address(c.typed), c.sent) << c.label;
}

}  // namespace
