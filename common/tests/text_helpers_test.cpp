// The text helpers every part shares: placeholders, JSON strings, UTF-8 and
// ASCII case.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/ascii_case.hpp"
#include "common/json_string.hpp"
#include "common/replace_all.hpp"
#include "common/utf8.hpp"

namespace vellmark {
namespace {

// One row of the table: replace_all on text must give expected, and label names the row in a
// failure.
struct ReplaceCase {
  const char* label;
  std::string text, placeholder, replacement, expected;
};

TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlapOrRescan) {
  // The search resumes after each match in the original text. In "aaa" the pair at 0 becomes "b"
  // and the single "a" left over stays, giving "ba"; in "xAx" the inserted "AA" is not looked at,
  // or the replacing would never end. An empty placeholder would match at every position, so it
  // must leave the text alone.
  const ReplaceCase cases[] = {
      {"every occurrence", "A-x-A-x-A", "A", "My Site", "My Site-x-My Site-x-My Site"},
      {"absent placeholder", "nothing here\r\n", "A", "B", "nothing here\r\n"},
      {"overlap taken from the left", "aaa", "aa", "b", "ba"},
      {"adjacent occurrences", "aaaa", "aa", "b", "bb"},
      {"inserted text not searched again", "xAx", "A", "AA", "xAAx"},
      {"replacement completing a match is not rescanned", "Inp|utDisplayName", "|", "InputDisplayName",
       "InpInputDisplayNameutDisplayName"},
      {"bytes around kept exactly", "\t<a>\r\nNAME\r\n\xC3\xA9", "NAME", "n", "\t<a>\r\nn\r\n\xC3\xA9"},
      {"empty placeholder replaces nothing", "abc", "", "x", "abc"},
      {"empty replacement", "keep-DROP-keep", "DROP", "", "keep--keep"},
  };
  for (const auto& c : cases) EXPECT_EQ(replace_all(c.text, c.placeholder, c.replacement), c.expected) << c.label;
}

TEST(JsonStringContent, EscapesOnlyQuotesBackslashesAndControls) {
  // The NUL case passes its length, 5, because a string made from the bare literal would stop
  // after "nul". DEL and the bytes of non-ASCII characters go through unescaped.
  const std::pair<std::string, std::string> cases[] = {
      {"My Site", "My Site"},
      {"https://example.com/a?b=c&d", "https://example.com/a?b=c&d"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\dir\\", "C:\\\\dir\\\\"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {std::string("nul\0x", 5), "nul\\u0000x"},
      {"\x01\x1f", "\\u0001\\u001f"},
      {"\x7f", "\x7f"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(vellmark::json::string_content(text), expected) << text;
}

// nlohmann's parser serves as an independent judge: a quote, backslash or control character left
// bare would end the string early or be refused, and a wrong escape would read back as another
// character.
TEST(JsonStringContent, EveryAsciiCharacterReadsBackExactly) {
  std::string all;
  for (int c = 0; c < 0x80; ++c) all += static_cast<char>(c);
  std::string document = "\"";
  document.append(vellmark::json::string_content(all)).append("\"");
  const auto parsed = nlohmann::json::parse(document);
  EXPECT_EQ(parsed.get<std::string>(), all);
}

TEST(IsValidUtf8, AcceptsWellFormedAndRejectsMalformed) {
  // Most refusals are decided by the second byte: after 0xE0 it must be at least 0xA0, after 0xED
  // at most 0x9F, after 0xF4 at most 0x8F. 0x80, 0xC0, 0xF8 and 0xFF already fail as lead bytes.
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"\xC3\xA9", true},               // U+00E9
      {"\xE2\x82\xAC", true},           // U+20AC
      {"\xF0\x9F\x98\x80", true},       // U+1F600
      {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
      {"\x80", false},                  // stray continuation byte
      {"\xC0\x80", false},              // overlong NUL
      {"\xE0\x80\x80", false},          // overlong three-byte form
      {"\xF0\x80\x80\x80", false},      // overlong four-byte form
      {"\xED\xA0\x80", false},          // surrogate U+D800
      {"\xF4\x90\x80\x80", false},      // above U+10FFFF
      {"\xE2\x82", false},              // truncated at the end
      {"\xE2\x41\xAC", false},          // continuation missing
      {"\xF8\x88\x80\x80\x80", false},  // five-byte form
      {"\xFF", false},
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(is_valid_utf8(bytes), valid) << ::testing::PrintToString(bytes);
}

// A message spells every control character and DEL as \u00XX, so a
// terminal shows what the file held; a document keeps JSON's short forms.
TEST(JsonStringContent, AMessageSpellsOutWhatADocumentShortens) {
  struct Case {
    std::string text, document, message;
  };
  // The two forms part only at backspace, form feed and DEL. Newline, tab and carriage return keep
  // their short escapes in both, and NUL and 0x1B are spelled out in both.
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"say \"hi\" \\", "say \\\"hi\\\" \\\\", "say \\\"hi\\\" \\\\"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd", "a\\nb\\tc\\rd"},
      {"\b\f", "\\b\\f", "\\u0008\\u000c"},
      {"\x7f", "\x7f", "\\u007f"},
      {std::string("\0\x1b", 2), "\\u0000\\u001b", "\\u0000\\u001b"},
      {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::string_content(c.text), c.document) << c.text;
    EXPECT_EQ(json::string_content(c.text, json::QuoteFor::message), c.message) << c.text;
  }
}

// Decoding takes exactly what is_valid_utf8 accepts, and encoding writes it
// back byte for byte.
TEST(Utf8, DecodesOneCharacterAndEncodesItBack) {
  struct Case {
    std::string bytes;
    std::optional<char32_t> code;  // nothing: refused, `at` unmoved
  };
  // The accepted cases include the edges U+0080, U+FFFF and U+10FFFF. For E2 82 AC the lead gives
  // 2, the next byte makes it 0x82 and the last 0x20AC. C1 BF would spell U+007F and E0 9F BF
  // U+07FF, which both have shorter forms.
  const Case cases[] = {
      {"A", U'A'},
      {"\xC3\xA9", U'\u00e9'},
      {"\xE2\x82\xAC", U'\u20ac'},
      {"\xEF\xBF\xBF", U'\uffff'},
      {"\xF0\x9F\x98\x80", U'\U0001f600'},
      {"\xF4\x8F\xBF\xBF", U'\U0010ffff'},
      {"\xC2\x80", U'\u0080'},
      {"\xC1\xBF", std::nullopt},          // overlong
      {"\xE0\x9F\xBF", std::nullopt},      // overlong
      {"\xED\xBF\xBF", std::nullopt},      // surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // past U+10FFFF
      {"\xF5\x80\x80\x80", std::nullopt},
      {"\xE2\x82", std::nullopt},  // cut short
      {"\xBF", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    std::size_t at = 0;
    EXPECT_EQ(decode_utf8(c.bytes, at), c.code);
    // A refused sequence must leave the position at 0, so a caller can still tell where the bad
    // bytes start. utf8_sequence_length, which decodes from a copy of the position, must agree
    // with it.
    EXPECT_EQ(at, c.code ? c.bytes.size() : 0u);
    EXPECT_EQ(utf8_sequence_length(c.bytes, 0), c.code ? c.bytes.size() : 0u);
    // encode_utf8 does not check its argument and expects a scalar value, which only an accepted
    // decode supplies.
    if (c.code) {
      std::string written;
      append_utf8(written, *c.code);
      EXPECT_EQ(written, c.bytes);
    }
  }
}

TEST(AsciiCase, OnlyTheAsciiLettersFold) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  // The unequal pairs after "http" differ only by 0x20 in one byte, as upper and lower case
  // letters do: É ends in 0x89 and é in 0xA9, "@" is 0x40 and "`" is 0x60. Folding by that bit
  // without a letter check would call them equal.
  const Case cases[] = {
      {"HTTPS", "https", true},
      {"Content-Length", "content-length", true},
      {"", "", true},
      {"http", "https", false},
      {"\xC3\x89", "\xC3\xA9", false},  // É and é: not ASCII, not folded
      {"[", "{", false},                // 0x5b and 0x7b differ by the case bit
      {"@", "`", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(starts_with_ignoring_ascii_case(std::string(c.a) + "://x", c.b), c.equal) << c.a << " / " << c.b;
  }
  // A text shorter than the prefix is refused, even though all of it matches.
  EXPECT_FALSE(starts_with_ignoring_ascii_case("http", "https"));
  EXPECT_EQ(ascii_lower("MiXeD 123 \xC3\x89"), "mixed 123 \xC3\x89");
}

}  // namespace
}  // namespace vellmark
