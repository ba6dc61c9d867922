/*
 * Checks how a message from a page becomes a typed call or a refusal. `read_page_message` gets the
 * text, its source and the token of this run; the token and the source must both pass before the
 * kind and its arguments matter. Calls are lenient about missing or mistyped fields, which become
 * empty values, and `answer_text` covers the way back to the page.
 */
#include "page_protocol.hpp"

#include <gtest/gtest.h>

namespace {

using namespace shell;

constexpr std::string_view token = "0123456789abcdef0123456789abcdef";
// The last member says whether the page is one of the program's own; the tests set it directly
// instead of having it worked out from the address.
const MessageSource asset_page{"main", "vellmark://localhost/index.html", true};

// Gives a fixed text for a message that was taken, so that a wrongly accepted one shows up as a
// plain difference.
std::string refusal_of(const PageMessage& message) {
  auto* refusal = std::get_if<Refusal>(&message);
  return refusal ? refusal->text : "(not refused)";
}

TEST(PageProtocol, OnlySignedMessagesFromAssetPagesAreTaken) {
  const std::string main_refusal = "native calls are not allowed for window `main` at vellmark://localhost/index.html";
  struct Case {
    const char* label;
    std::string text;
    MessageSource source;
    std::string refusal;
  };
  const Case cases[] = {
      {"not JSON", "{token:", asset_page, main_refusal},
      {"empty", "", asset_page, main_refusal},
      {"a number", "1", asset_page, main_refusal},
      {"token of another type", R"({"token":1,"kind":"invoke"})", asset_page, main_refusal},
      {"wrong token", R"({"token":"x","kind":"invoke"})", asset_page, main_refusal},
      {"no token", R"({"kind":"invoke","name":"create_app"})", asset_page, main_refusal},
      {"signed, but from a web site",
       std::string(R"({"kind":"invoke","name":"a","token":")") + std::string(token) + "\"}",
       {"preview", "https://example.com/", false},
       "native calls are not allowed for window `preview` at https://example.com/"},
      {"address unknown",
       "null",
       {"preview", "", false},
       "native calls are not allowed for window `preview` at an unknown address"},
      {"unknown kind", std::string(R"({"kind":"eval","token":")") + std::string(token) + "\"}", asset_page,
       "unknown page call eval"},
  };
  for (const auto& c : cases) {
    // Broken JSON, a missing token and a wrong one all get the same refusal, which names the
    // window and the address but not the cause. A message with the right token from a web site
    // gets it too. The kind is named only once both checks have passed.
    EXPECT_EQ(refusal_of(read_page_message(c.text, c.source, token)), c.refusal) << c.label;
  }
  // A run without a token takes nothing, even a message with an empty one.
  EXPECT_EQ(refusal_of(read_page_message(R"({"token":"","kind":"invoke"})", asset_page, "")), main_refusal);
}

TEST(PageProtocol, CallsCarryTheirNameArgumentsAndOptions) {
  // The object is left open after a comma; each use adds the remaining fields and the closing
  // brace.
  const std::string signed_head = std::string(R"({"token":")") + std::string(token) + "\",";
  auto invoke =
      read_page_message(signed_head + R"("kind":"invoke","name":"create_app","args":{"name":"A"}})", asset_page, token);
  ASSERT_TRUE(std::holds_alternative<InvokeCall>(invoke));
  EXPECT_EQ(std::get<InvokeCall>(invoke).name, "create_app");
  EXPECT_EQ(std::get<InvokeCall>(invoke).args, nlohmann::json({{"name", "A"}}));

  auto bare = read_page_message(signed_head + R"("kind":"invoke","name":5})", asset_page, token);
  ASSERT_TRUE(std::holds_alternative<InvokeCall>(bare));
  // A name that is no string becomes an empty one, and missing arguments become null.
  EXPECT_EQ(std::get<InvokeCall>(bare).name, "");
  EXPECT_TRUE(std::get<InvokeCall>(bare).args.is_null());

  for (const char* options : {R"("options":[1])", R"("options":"x")", R"("other":1)"}) {
    auto dialog = read_page_message(signed_head + R"("kind":"dialog.open",)" + options + "}", asset_page, token);
    ASSERT_TRUE(std::holds_alternative<OpenDialogCall>(dialog)) << options;
    // A list, a string and no options at all end as the same empty object, so later code can look
    // up keys without checking the type.
    EXPECT_EQ(std::get<OpenDialogCall>(dialog).options, nlohmann::json::object()) << options;
  }
}

TEST(PageProtocol, AnswersAreJsonTextEvenForBrokenUtf8) {
  EXPECT_EQ(answer_text(true), "true");
  EXPECT_EQ(answer_text(nullptr), "null");
  EXPECT_EQ(answer_text("Preview window: a,b"), "\"Preview window: a,b\"");
  // The byte 0xFF cannot occur in UTF-8 and is replaced by U+FFFD, the bytes EF BF BD. By default
  // nlohmann's `dump` throws on such text.
  EXPECT_EQ(answer_text(std::string("bad \xff")), "\"bad \xEF\xBF\xBD\"");
}

}  // namespace
