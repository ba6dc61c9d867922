/*
 * Runs escape_markup over a table: the characters & < > " and ' come out as entities, and the
 * other bytes in the rows, multi-byte UTF-8 included, come out unchanged.
 */
#include "common/markup_escape.hpp"

#include <gtest/gtest.h>

namespace {

TEST(EscapeMarkup, WritesMarkupCharactersAsEntities) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"", ""},
      {"My Site", "My Site"},
      {"http://127.0.0.1/p?a=1", "http://127.0.0.1/p?a=1"},
      {"a&b", "a&amp;b"},
      {"<script>", "&lt;script&gt;"},
      {"</string><key>x</key>", "&lt;/string&gt;&lt;key&gt;x&lt;/key&gt;"},
      {"\"double\" 'single'", "&quot;double&quot; &apos;single&apos;"},
      {"&amp;", "&amp;amp;"},  // already a reference: still escaped once more
      {"caf\xC3\xA9 日本", "caf\xC3\xA9 日本"},
  };
  // EXPECT rather than ASSERT, so later rows still run.
  for (const auto& c : cases) EXPECT_EQ(vellmark::escape_markup(c.text), c.escaped) << c.text;
}

}  // namespace
