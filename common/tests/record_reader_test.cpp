/*
 * Checks a reader that takes two named texts out of a JSON object or a two-element array, and the
 * exact wording and position of its errors. One table of cases, built afresh on each call, goes
 * through the in-memory entry point and again through a file descriptor, and the same comparison
 * judges both, so the two cannot drift apart. The remaining tests read files through
 * read_app_config and cover what the table leaves out: buffer boundaries, a descriptor already
 * moved forward, and a read that the system refuses.
 */
#include "common/record_reader.hpp"
#include "common/app_config.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/tests/temp_file.hpp"

namespace vellmark {
namespace {

using testing_support::TempFile;

// The type name appears in "expected struct AppConfig"; the two keys after it fix which text is
// first and which is second, whatever order the members have in the input.
const RecordShape app_config{"AppConfig", "url", "title"};
// Here url is the second text, not the first as in app_config, so a reader that tied a key to a
// fixed slot would fail the update cases.
const RecordShape update_response{"UpdateResponse", "version", "url"};

// The member order matters: ok and bad fill this aggregate by position and leave out the last
// member, so a new field in the middle shifts their values.
struct Case {
  std::string name;
  std::string input;
  // Either the two texts, or the error: a leading phrase, or the whole
  // message when it names a position.
  std::string first;
  std::string second;
  // Empty means that the read must succeed; a bad case therefore needs a non-empty text here, or
  // it would be judged as a success.
  std::string error;
  // Points at a constant of namespace scope, so copying or moving a Case keeps it valid. Cases for
  // another shape have to replace it after construction.
  const RecordShape* shape = &app_config;
};

// Leaves error empty, which is what marks the case as a success, and leaves shape at its default.
Case ok(std::string name, std::string input, std::string first, std::string second) {
  return {std::move(name), std::move(input), std::move(first), std::move(second), {}};
}

// Leaves both texts empty; they are not looked at when an error is expected. If the message
// contains " at line " it must match in full, otherwise it is only a prefix.
Case bad(std::string name, std::string input, std::string error) {
  return {std::move(name), std::move(input), {}, {}, std::move(error)};
}

// Builds inputs too deep to write out: 200000 times the six bytes [{"a": opens 400000 nested
// levels, which a reader using one stack frame per level would be likely to overflow on.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Both required members without the surrounding braces, so that a case can put other members, a
// stray comma or junk next to them and still have an otherwise complete record.
const std::string fields = R"("url":"u","title":"t")";

std::vector<Case> cases() {
  // Columns count from 1 and name the byte at which the reader gave up: in the duplicate url case
  // the second key's closing quotation mark is byte 16, so the error comes before its value is
  // read. An empty file gives column 0, as no byte was consumed. Number errors show the parsed
  // value, not the source text: 2.50 is reported as 2.5, and 18446744073709551616, one past the
  // largest unsigned 64-bit integer, as a floating point value. An ignored 1e999 is accepted,
  // while 1e400 in a required field is out of range.
  std::vector<Case> c = {
      // Object form.
      ok("url_first", R"({"url":"https://a.example","title":"A"})", "https://a.example", "A"),
      ok("title_first", R"({"title":"A","url":"https://a.example"})", "https://a.example", "A"),
      ok("empty_texts", R"({"url":"","title":""})", "", ""),
      ok("texts_taken_exactly", R"({"url":"  HTTP://X.example  ","title":" T "})", "  HTTP://X.example  ", " T "),
      ok("whitespace_around_every_token", " \t\r\n{ \"url\" :\n\"u\" ,\r\n \"title\"\t:\"t\" } \n\n ", "u", "t"),
      ok("ignored_members_of_every_type",
         R"({"icon":"/x.png","n":-1.5e3,"t":true,"f":false,"z":null,"url":"u",)"
         R"("o":{"a":[1,{"b":[]},{},"s"],"c":{"d":{"e":-0}}},"a":[],"title":"t","e":{}})",
         "u", "t"),
      ok("ignored_numbers",
         R"({"n":[0,-0,1e5,1E+5,1.25e-3,0.5E-0,123456789012345678901234567890,1e999],)" + fields + "}", "u", "t"),
      ok("other_keys_may_repeat", R"({"x":1,"x":"again","url":"u","title":"t"})", "u", "t"),
      ok("keys_differing_in_case_are_other_keys", R"({"URL":"x","Title":"y","url":"u","title":"t"})", "u", "t"),
      ok("escaped_key", R"({"\u0075\u0072\u006c":"u","ti\u0074le":"t"})", "u", "t"),
      ok("every_escape", R"({"url":"a\"b\\c\/d\b\f\n\r\t","title":"\u00e9\u20AC\ud83d\ude00"})", "a\"b\\c/d\b\f\n\r\t",
         "\u00e9\u20ac\U0001F600"),
      ok("escaped_quotation_mark_in_title", R"({"url":"u","title":"Say \"hi\""})", "u", "Say \"hi\""),
      ok("escaped_nul", R"({"url":"a\u0000b","title":"t"})", std::string("a\0b", 3), "t"),
      ok("raw_utf8", "{\"url\":\"u\",\"title\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\"}", "u",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"),
      ok("non_ascii_in_ignored_member", "{\"\xC3\xA9\":\"\xE2\x82\xAC\"," + fields + "}", "u", "t"),
      ok("deep_ignored_nesting",
         "{\"deep\":" + repeat("[{\"a\":", 200000) + "1" + repeat("}]", 200000) + "," + fields + "}", "u", "t"),

      // Array form.
      ok("array_form", R"(["u","t"])", "u", "t"),
      ok("array_form_with_whitespace", " [ \"u\" ,\n \"t\" ] \n", "u", "t"),
      bad("array_empty", "[]", "invalid length 0, expected struct AppConfig with 2 elements at line 1 column 2"),
      bad("array_of_one", R"(["u"])", "invalid length 1, expected struct AppConfig with 2 elements at line 1 column 5"),
      bad("array_of_three", R"(["u","t","x"])", "trailing characters at line 1 column 10"),
      bad("array_trailing_comma_after_two", R"(["u","t",])", "trailing comma"),
      bad("array_trailing_comma_after_one", R"(["u",])", "trailing comma"),
      bad("array_without_comma", R"(["u" "t"])", "expected `,` or `]`"),
      bad("array_element_not_string", R"([1,"t"])", "invalid type: integer `1`, expected a string"),
      bad("array_element_missing", R"([,"t"])", "expected value"),
      bad("array_junk_after_two", R"(["u","t" x])", "trailing characters"),

      // Top level.
      bad("empty_file", "", "EOF while parsing a value at line 1 column 0"),
      bad("only_whitespace", " \n\t", "EOF while parsing a value at line 2 column 1"),
      bad("top_null", "null", "invalid type: null, expected struct AppConfig"),
      bad("top_true", "true", "invalid type: boolean `true`, expected struct AppConfig"),
      bad("top_false", " false ", "invalid type: boolean `false`, expected struct AppConfig at line 1 column 6"),
      bad("top_integer", "5", "invalid type: integer `5`, expected struct AppConfig at line 1 column 1"),
      bad("top_float", "1.5", "invalid type: floating point `1.5`, expected struct AppConfig"),
      bad("top_string", R"("a\"b")", R"(invalid type: string "a\"b", expected struct AppConfig at line 1 column 6)"),
      bad("top_string_long", "\"" + std::string(2000, 'x') + "\"",
          "invalid type: string \"" + std::string(1024, 'x') + "\"..., expected struct AppConfig"),
      bad("byte_order_mark", "\xEF\xBB\xBF{" + fields + "}", "expected value at line 1 column 1"),
      bad("no_value", "}", "expected value"),
      bad("top_bad_literal", "nul!", "invalid literal"),
      bad("second_object", "{" + fields + "}\n{}", "trailing characters at line 2 column 1"),
      bad("junk_after_object", "{" + fields + "}\n\n  x", "trailing characters at line 3 column 3"),
      ok("whitespace_after_object", "{" + fields + "}\n \n\t\r\n  ", "u", "t"),

      // Fields.
      bad("empty_object", "{}", "missing field `url` at line 1 column 2"),
      bad("missing_url", R"({"title":"t"})", "missing field `url`"),
      bad("missing_title", R"({"url":"u"})", "missing field `title`"),
      bad("upper_case_key", R"({"URL":"u","title":"t"})", "missing field `url`"),
      bad("duplicate_url_equal_values", R"({"url":"u","url":"u","title":"t"})",
          "duplicate field `url` at line 1 column 16"),
      bad("duplicate_title", R"({"title":"t","url":"u","title":"t"})", "duplicate field `title`"),
      bad("duplicate_escaped_key", R"({"url":"u","\u0075rl":"u","title":"t"})", "duplicate field `url`"),
      bad("url_integer", "{\n  \"url\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 10"),
      bad("url_negative", R"({"url":-12})", "invalid type: integer `-12`, expected a string"),
      bad("url_null", R"({"url":null})", "invalid type: null, expected a string"),
      bad("url_boolean", R"({"url":true})", "invalid type: boolean `true`, expected a string"),
      bad("url_sequence", R"({"url":["u"]})", "invalid type: sequence, expected a string at line 1 column 8"),
      bad("title_map", R"({"url":"u","title":{}})", "invalid type: map, expected a string"),
      bad("url_float", R"({"url":2.50})", "invalid type: floating point `2.5`, expected a string"),
      bad("url_float_whole", R"({"url":1e3})", "invalid type: floating point `1000.0`, expected a string"),
      bad("url_float_large", R"({"url":1E20})", "invalid type: floating point `1e20`, expected a string"),
      bad("url_float_small", R"({"url":0.0000125})", "invalid type: floating point `0.0000125`, expected a string"),
      bad("url_float_tiny", R"({"url":1.5e-7})", "invalid type: floating point `1.5e-7`, expected a string"),
      bad("url_negative_zero", R"({"url":-0})", "invalid type: floating point `-0.0`, expected a string"),
      bad("url_largest_unsigned", R"({"url":18446744073709551615})",
          "invalid type: integer `18446744073709551615`, expected a string"),
      bad("url_beyond_unsigned", R"({"url":18446744073709551616})",
          "invalid type: floating point `1.8446744073709552e19`, expected a string"),
      bad("url_smallest_signed", R"({"url":-9223372036854775808})",
          "invalid type: integer `-9223372036854775808`, expected a string"),
      bad("url_beyond_signed", R"({"url":-9223372036854775809})",
          "invalid type: floating point `-9.223372036854776e18`, expected a string"),
      bad("url_out_of_range", R"({"url":1e400})", "number out of range"),
      bad("url_long_mantissa", R"({"url":)" + std::string(1000, '1') + "e-999}",
          "invalid type: floating point `1.1111111111111112`, expected a string"),

      // Commas, colons, keys.
      bad("object_trailing_comma", "{" + fields + ",}", "trailing comma"),
      bad("nested_object_trailing_comma", R"({"a":{"b":1,},)" + fields + "}", "trailing comma"),
      bad("nested_array_trailing_comma", R"({"a":[1,],)" + fields + "}", "trailing comma"),
      bad("missing_colon", R"({"url" "u"})", "expected `:`"),
      bad("missing_comma", R"({"url":"u" "title":"t"})", "expected `,` or `}`"),
      bad("nested_missing_comma", R"({"a":[1 2]})", "expected `,` or `]`"),
      bad("nested_missing_colon", R"({"a":{"b" 1}})", "expected `:`"),
      bad("unquoted_key", R"({url:"u"})", "key must be a string"),
      bad("nested_unquoted_key", R"({"a":{1:2}})", "key must be a string"),
      bad("mismatched_closer", R"({"a":[1}})", "expected `,` or `]`"),
      bad("deep_mismatched_closer", "{\"deep\":" + repeat("[", 300000) + repeat("]", 299999) + "}}",
          "expected `,` or `]`"),
      bad("missing_value", R"({"a":,"url":"u"})", "expected value"),

      // Literals and numbers in ignored members.
      bad("bad_literal", R"({"a":tru})", "invalid literal"),
      bad("leading_zero", R"({"a":01})", "invalid number"),
      bad("lone_minus", R"({"a":-x})", "invalid number"),
      bad("empty_fraction", R"({"a":1.e5})", "invalid number"),
      bad("empty_exponent", R"({"a":1e})", "invalid number"),
      bad("plus_sign", R"({"a":+1})", "expected value"),

      // End of file by context.
      bad("eof_after_open_brace", "{", "EOF while parsing an object"),
      bad("eof_after_key", R"({"url")", "EOF while parsing an object"),
      bad("eof_after_colon", R"({"url":)", "EOF while parsing a value"),
      bad("eof_after_member", R"({"url":"u")", "EOF while parsing an object"),
      bad("eof_after_comma", R"({"url":"u",)", "EOF while parsing an object"),
      bad("eof_in_string", R"({"url":"u)", "EOF while parsing a string"),
      bad("eof_in_key", R"({"ur)", "EOF while parsing a string"),
      bad("eof_in_escape", R"({"url":"u\)", "EOF while parsing a string"),
      bad("eof_after_open_bracket", "[", "EOF while parsing a list"),
      bad("eof_after_element", R"(["u")", "EOF while parsing a list"),
      bad("eof_after_element_comma", R"(["u",)", "EOF while parsing a value"),
      bad("eof_after_both_elements", R"(["u","t")", "EOF while parsing a list"),
      bad("eof_in_nested_list", R"({"a":[1,[2)", "EOF while parsing a list"),
      bad("eof_in_nested_object", R"({"a":{"b":1)", "EOF while parsing an object"),
      bad("eof_in_literal", R"({"a":tr)", "EOF while parsing a value"),
      bad("eof_in_number", R"({"a":1.)", "EOF while parsing a value"),

      // Strings.
      bad("invalid_escape", R"({"url":"\x"})", "invalid escape at line 1 column 10"),
      bad("invalid_hex_escape", R"({"url":"\u12G4"})", "invalid escape"),
      bad("raw_control_character", "{\"url\":\"a\x01\"}",
          "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 10"),
      bad("raw_line_feed", "{\"url\":\"a\nb\",\"title\":\"t\"}",
          "control character (\\u0000-\\u001F) found while parsing a string"),
      bad("raw_tab_in_ignored_member", "{\"a\":\"\t\"}",
          "control character (\\u0000-\\u001F) found while parsing a string"),
      bad("lone_leading_surrogate", R"({"url":"\ud83d"})", "invalid unicode code point"),
      bad("lone_trailing_surrogate", R"({"url":"\ude00"})", "invalid unicode code point"),
      bad("leading_surrogate_then_other_escape", R"({"url":"\ud83d\n"})", "invalid unicode code point"),
      bad("leading_surrogate_then_non_surrogate", R"({"url":"\ud83d\u0041"})", "invalid unicode code point"),
      bad("two_leading_surrogates", R"({"a":"\ud83d\ud83d"})", "invalid unicode code point"),
      bad("utf8_cut_short", "{\"url\":\"\xC3\"}", "invalid unicode code point"),
      bad("utf8_stray_continuation", "{\"url\":\"\x80\"}", "invalid unicode code point"),
      bad("utf8_invalid_byte", "{\"title\":\"\xFF\"}", "invalid unicode code point"),
      bad("utf8_overlong", "{\"url\":\"\xC0\xAF\"}", "invalid unicode code point"),
      bad("utf8_overlong_three_bytes", "{\"url\":\"\xE0\x80\xAF\"}", "invalid unicode code point"),
      bad("utf8_encoded_surrogate", "{\"url\":\"\xED\xA0\x80\"}", "invalid unicode code point"),
      bad("utf8_beyond_unicode", "{\"url\":\"\xF4\x90\x80\x80\"}", "invalid unicode code point"),
      bad("utf8_invalid_in_ignored_key", "{\"a\xFF\":1}", "invalid unicode code point"),
      bad("utf8_invalid_in_ignored_value", "{\"a\":[\"\xFE\"]}", "invalid unicode code point"),
  };

  // The input has url before version, yet version is expected as the first text, because the shape
  // and not the input decides the order.
  Case update = ok("update_response", R"({"url":"https://d.example/x.dmg","x":[1],"version":"0.0.3"})", "0.0.3",
                   "https://d.example/x.dmg");
  // An array carries no keys, so position alone assigns the texts: element 0 is version and
  // element 1 is url, as the shape lists them.
  Case update_array =
      ok("update_response_array", R"(["0.0.3","https://d.example/x.dmg"])", "0.0.3", "https://d.example/x.dmg");
  // With both fields depending on the shape, the message has to name version, a key that
  // app_config does not have.
  Case update_missing = bad("update_response_missing_version", R"({"url":"u"})", "missing field `version`");
  Case update_kind =
      bad("update_response_kind", R"("x")", R"(invalid type: string "x", expected struct UpdateResponse)");
  Case update_length =
      bad("update_response_length", R"(["0.0.3"])", "invalid length 1, expected struct UpdateResponse with 2 elements");
  // ok and bad leave every case on app_config, so the shape is replaced here before the case is
  // moved into the table. A new update case must be added to this list, or it never runs.
  for (Case* u : {&update, &update_array, &update_missing, &update_kind, &update_length}) {
    u->shape = &update_response;
    c.push_back(std::move(*u));
  }
  return c;
}

// The ASSERT macros return only from this function, so one failing case does not keep the caller's
// loop from trying the rest.
void expect_case(const Case& c, const Result<RecordFields>& got, const char* source) {
  // Adds, for example, "file url_null" to a failure, which otherwise would show only a line shared
  // by the whole table.
  SCOPED_TRACE(std::string(source) + " " + c.name);
  if (c.error.empty()) {
    // Must stop here on failure: the lines below reach into the result, which holds no texts when
    // the read failed.
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->first, c.first);
    EXPECT_EQ(got->second, c.second);
    return;
  }
  ASSERT_FALSE(got) << "read as: " << got->first << " / " << got->second;
  // A message that names a position is compared whole. "trailing comma" names none, so only the
  // first 14 characters are compared, and the next check still demands that some position follows.
  if (c.error.find(" at line ") != std::string::npos) {
    EXPECT_EQ(got.error(), c.error);
  } else {
    // A message shorter than the expected one is no danger to substr from 0; it yields the shorter
    // text, which then compares unequal.
    EXPECT_EQ(got.error().substr(0, c.error.size()), c.error) << got.error();
    EXPECT_NE(got.error().find(" at line "), std::string::npos) << got.error();
  }
}

// Passes the bytes straight from memory, so a case that fails only in the file test below points
// to the descriptor path rather than to the grammar.
TEST(RecordReader, ReadsTextsOrNamesTheFailure) {
  for (const Case& c : cases()) expect_case(c, read_record(c.input, *c.shape), "text");
}

TEST(RecordReader, ReadsFilesTheSameWay) {
  for (const Case& c : cases()) {
    // Made anew for each case and gone at the end of the iteration, so no bytes of one case reach
    // the next. It also owns the descriptor, which is why nothing is closed here.
    TempFile file(c.input);
    expect_case(c, read_record(file.open_for_reading(), *c.shape), "file");
  }
}

// Escapes and multi-byte characters cut apart by the end of the 8192-byte
// buffer, at every offset they can be cut.
TEST(RecordReader, DecodesAcrossBufferRefills) {
  // 27 bytes: a six-byte escape, a three-byte character, a twelve-byte surrogate pair, a four-byte
  // character and an escaped quotation mark. They decode to the 14 bytes below.
  const std::string encoded = "\\u00e9\xE2\x82\xAC\\ud83d\\ude00\xF0\x9F\x98\x80\\\"";
  const std::string decoded = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF0\x9F\x98\x80\"";
  const std::string head = R"({"pad":")";
  const std::string mid = R"(","url":")";
  // At shift 0 the sequence ends exactly at byte 8192; at 1 its last byte, the mark after the
  // backslash, falls into the next buffer; at 27 all of it does. The extra step, 28, puts the cut
  // before the opening quotation mark of the value.
  for (std::size_t shift = 0; shift <= encoded.size() + 1; ++shift) {
    SCOPED_TRACE(shift);
    // With 8 bytes of head and 9 of mid, the padding is 8148 bytes at shift 0, so the url text
    // starts at offset 8165 and ends 27 bytes later, at 8192.
    std::size_t pad = 8192 - head.size() - mid.size() - encoded.size() + shift;
    // The 20000 plain bytes make the value longer than two whole buffers, so the text has to be
    // gathered over several refills. The second copy checks that decoding still works after them.
    std::string url = encoded + std::string(20000, 'u') + encoded;
    TempFile file(head + std::string(pad, 'p') + mid + url + R"(","title":"t"})");
    Result<AppConfig> got = read_app_config(file.open_for_reading());
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->url, decoded + std::string(20000, 'u') + decoded);
  }
}

TEST(RecordReader, CountsLinesAcrossBufferRefills) {
  TempFile file(std::string(5000, ' ') + std::string(5000, '\n') + "{\"url\":\"u\",\n  x}");
  Result<AppConfig> got = read_app_config(file.open_for_reading());
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "key must be a string at line 5002 column 3");
}

// The seven bytes of "garbage" are no JSON, so the read succeeds only if it starts where the
// descriptor stands and does not go back to the start.
TEST(RecordReader, ReadsFromTheCurrentOffset) {
  TempFile file("garbage{\"url\":\"u\",\"title\":\"t\"}");
  int fd = file.open_for_reading();
  ASSERT_EQ(::lseek(fd, 7, SEEK_SET), 7);
  Result<AppConfig> got = read_app_config(fd);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->url, "u");
  EXPECT_EQ(got->title, "t");
}

// A folder can be opened for reading, but read then fails with EISDIR. This cannot be a table
// case, since those demand a position in the message, and here the system's text must stand alone.
TEST(RecordReader, ReportsTheSystemsDescriptionOfAReadError) {
  int fd = ::open(::testing::TempDir().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // The descriptor belongs to this test, not to a TempFile, so it is closed before the assertions,
  // which could leave the function early.
  Result<AppConfig> got = read_app_config(fd);
  ::close(fd);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), std::strerror(EISDIR));
}

}  // namespace
}  // namespace vellmark
