/*
 * Table tests for replace_all, the escaping of JSON string content and the UTF-8 check. Rows pair
 * an input with its exact result, and the loops use EXPECT, so one failing row does not hide the
 * next. A round trip through nlohmann's parser checks the escaping against an independent reader.
 */
#include "text_substitution.hpp"
#include "common/json_string.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vellmark::builder {
namespace {

// The label names the row in a failure message; the strings are the three arguments in call order,
// then the result.
struct ReplaceCase {
  const char* label;
  std::string text, placeholder, replacement, expected;
};

TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlapOrRescan) {
  // In "aaa" the first "aa" matches at 0 and the search resumes at 2, where a single "a" is left,
  // hence "ba". In "xAx" the A becomes "AA", and neither new letter is replaced again.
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
  // The explicit length 5 carries the text past its NUL; as a plain literal it would end at "nul".
  // 0x7f stays as it is, since JSON demands escapes only for controls below 0x20.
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

TEST(JsonStringContent, EveryAsciiCharacterReadsBackExactly) {
  std::string all;
  // Codes 0 to 127 take in NUL, the quote and the backslash, so one missed escape makes the parse
  // fail or the text differ.
  for (int c = 0; c < 0x80; ++c) all += static_cast<char>(c);
  // string_content adds no surrounding quotes, so they are put on here.
  std::string document = "\"";
  document.append(vellmark::json::string_content(all)).append("\"");
  const auto parsed = nlohmann::json::parse(document);
  EXPECT_EQ(parsed.get<std::string>(), all);
}

TEST(IsValidUtf8, AcceptsWellFormedAndRejectsMalformed) {
  // The rows F4 8F BF BF and F4 90 80 80 sit on either side of the upper limit: U+10FFFF passes
  // and the next value, 0x110000, fails.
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
  // PrintToString escapes the malformed bytes, which keeps the failure message readable.
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(is_valid_utf8(bytes), valid) << ::testing::PrintToString(bytes);
}

}  // namespace
}  // namespace vellmark::builder
