/*
 * Checks the text form in which session cookies are kept: a header line, then one line per cookie
 * with five fields parted by tabs. The tests go from the exact bytes written, through writing and
 * reading back, to texts that the reader must refuse and words that it must skip. A reader result
 * holds either the cookies or an error naming the line, so each test asserts success or failure
 * before it looks inside.
 */
#include "kept_cookies.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using shell::KeptCookie;
using shell::SameSite;

// Members not named here keep their defaults. The tests count on `session` being true by default,
// since a cookie made here is written unless that is cleared.
KeptCookie cookie(std::string domain, std::string name, std::string value) {
  return KeptCookie{std::move(domain), "/", std::move(name), std::move(value)};
}

TEST(KeptCookies, WritesOnlySessionCookiesInTheDocumentedLayout) {
  KeptCookie mail = cookie("mail.example.com", "sid", "a b\tc%d");
  mail.http_only = true;
  mail.secure = true;
  mail.same_site = SameSite::Strict;
  KeptCookie remembered = cookie("mail.example.com", "remember", "yes");
  remembered.session = false;  // in the engine's own store already
  KeptCookie wide = cookie(".example.com", "lang", "de");
  wide.path = "/app";
  wide.same_site = SameSite::None;

  // `remembered` is left out because it is no session cookie. The lines are sorted, which puts
  // `.example.com` first although it was passed last. In the value a space becomes %20, a tab %09
  // and the percent sign itself %25, so no value can break up a line or look like an escape.
  EXPECT_EQ(shell::write_session_cookies({mail, remembered, wide}),
            "vellmark-session-cookies 1\n"
            ".example.com\t/app\tlang\tde\tsame-site=none\n"
            "mail.example.com\t/\tsid\ta%20b%09c%25d\tsame-site=strict secure http-only\n");
  // The same cookies in another order make the same bytes.
  EXPECT_EQ(shell::write_session_cookies({wide, mail}), shell::write_session_cookies({mail, remembered, wide}));
  EXPECT_EQ(shell::write_session_cookies({}), "vellmark-session-cookies 1\n");
}

TEST(KeptCookies, WhatIsWrittenReadsBackAsTheSameCookies) {
  struct Case {
    const char* label;
    KeptCookie cookie;
  } cases[] = {
      {"plain", cookie("127.0.0.1", "session", "abc")},
      {"line breaks and tabs in the value", cookie("a.test", "k", "one\ntwo\r\nthree\tfour")},
      {"escape-like text", cookie("a.test", "k", "%41%%2")},
      {"bytes of any value", cookie("a.test", "k", std::string("\x00\x01\x7f\xff\xc3\xa9", 6))},
      {"no name", cookie("a.test", "", "bare-value")},
      {"no value", cookie("a.test", "empty", "")},
      {"spaces at the ends", cookie("a.test", " k ", " v ")},
      {"a path with spaces", KeptCookie{".a.test", "/my files/", "k", "v", true, true, SameSite::None}},
      {"lax, not secure", KeptCookie{"a.test", "/", "k", "v", false, true, SameSite::Lax}},
      {"strict, secure", KeptCookie{"a.test", "/", "k", "v", true, false, SameSite::Strict}},
  };
  // The row of raw bytes gives its length, 6, because a plain literal would end at the leading
  // zero byte.
  for (const auto& c : cases) {
    auto read = shell::read_session_cookies(shell::write_session_cookies({c.cookie}));
    ASSERT_TRUE(read) << c.label << ": " << read.error();
    ASSERT_EQ(read->size(), 1u) << c.label;
    EXPECT_EQ(read->front(), c.cookie) << c.label;
  }

  std::vector<KeptCookie> all;
  for (const auto& c : cases) all.push_back(c.cookie);
  // Several rows share the domain a.test, the path / and the name k, so this also shows that
  // cookies differing only in value or attributes are not merged. Writing sorts them, hence the
  // search instead of a comparison in order.
  auto read = shell::read_session_cookies(shell::write_session_cookies(all));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->size(), all.size());
  for (const auto& c : cases) EXPECT_NE(std::find(read->begin(), read->end(), c.cookie), read->end()) << c.label;
}

TEST(KeptCookies, AFileNotOfTheLayoutIsRefusedNamingTheLine) {
  const std::string head = "vellmark-session-cookies 1\n";
  const std::string good = "a.test\t/\tk\tv\tsame-site=lax\n";
  struct Case {
    const char* label;
    std::string text;
    std::string error;
  } cases[] = {
      {"empty", "", "line 1 is not the header of session cookies"},
      {"another file", "[window]\nwidth=800\n", "line 1 is not the header of session cookies"},
      {"a later layout", "vellmark-session-cookies 2\n" + good, "line 1 is not the header of session cookies"},
      {"the header cut short", "vellmark-session-cook", "line 1 is not the header of session cookies"},
      {"the last line cut short", head + good + "b.test\t/\tk\tva", "line 3 is cut short"},
      {"a field missing", head + "a.test\t/\tk\tv\n", "line 2 is not a cookie"},
      {"a field too many", head + "a.test\t/\tk\tv\tsecure\textra\n", "line 2 is not a cookie"},
      {"an escape cut short", head + good + "a.test\t/\tk\tv%4\t\n", "line 3 is not a cookie"},
      {"an escape of no hex digits", head + "a.test\t/\tk\t%zz\t\n", "line 2 is not a cookie"},
      {"no domain", head + "\t/\tk\tv\t\n", "line 2 is not a cookie"},
      {"a path that is none", head + "a.test\tapp\tk\tv\t\n", "line 2 is not a cookie"},
      {"a blank line", head + "\n" + good, "line 2 is not a cookie"},
      {"binary garbage", std::string("\x00\x01\x02\n", 4), "line 1 is not the header of session cookies"},
  };
  for (const auto& c : cases) {
    auto read = shell::read_session_cookies(c.text);
    ASSERT_FALSE(read) << c.label;
    EXPECT_EQ(read.error(), c.error) << c.label;
  }
}

TEST(KeptCookies, AttributesOfALaterVersionArePassedOver) {
  auto read = shell::read_session_cookies(
      "vellmark-session-cookies 1\n"
      "a.test\t/\tk\tv\tpartitioned same-site=strict priority=high secure\n");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 1u);
  // The words may come in any order with unknown ones between them: `same-site=strict` and
  // `secure` both take effect here, and `http_only` stays false because its word is absent.
  EXPECT_EQ(read->front(), (KeptCookie{"a.test", "/", "k", "v", true, false, SameSite::Strict}));
}

}  // namespace
