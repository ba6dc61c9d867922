/*
 * Pins the exact text of the string literals and of the navigation script that carries an address
 * in one.
 */
#include "runtime/navigation_script.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ScriptStringLiteral, EscapesEverythingThatCouldEndOrBreakIt) {
  struct Case {
    std::string text;
    std::string literal;
  };
  // The NUL case gives its length, 3, because a plain C string would end after "a". Bytes from
  // 0x7f up pass unchanged, except U+2028 and U+2029, which older JavaScript takes as line ends.
  const Case cases[] = {
      {"https://example.com/", "\"https://example.com/\""},
      {"", "\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"a'b", "\"a\\u0027b\""},
      {"a\\b", "\"a\\\\b\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"\x1f\x7f", "\"\\u001f\x7f\""},
      {"a\u2028b\u2029c", "\"a\\u2028b\\u2029c\""},
      {"\");alert(1);//", "\"\\\");alert(1);//\""},
      {"</script>", "\"</script>\""},
      {"café ünï 日本", "\"café ünï 日本\""},
  };
  for (const auto& c : cases) EXPECT_EQ(vellmark::runtime::script_string_literal(c.text), c.literal) << c.text;
}

TEST(NavigationScript, ReplacesTheLocation) {
  EXPECT_EQ(vellmark::runtime::navigation_script("https://a.test/?q='x'"),
            "window.location.replace(\"https://a.test/?q=\\u0027x\\u0027\");");
}

}  // namespace
