/*
 * Follows a site's permission answers from text to decision. parse_key_file splits text into named
 * groups, SitePermissions reads each group as the answers of one origin and writes them back, and
 * kept_answer combines them for a request of one or more kinds. The wording of the question and
 * the mapping of queried names to kinds are checked apart. Throughout, std::nullopt means that no
 * answer is kept, which is not the same as Block: the user still has to be asked.
 */
#include "site_permissions.hpp"

#include <gtest/gtest.h>

#include "common/key_file.hpp"

namespace {

using shell::PermissionAnswer;
using shell::PermissionKind;

// Errors name the line, counted from 1 over the whole text. The exception is text that is not
// UTF-8, which is refused as a whole without a line number.
TEST(KeyFile, ReadsGroupsOfKeysAndRefusesWhatIsNotOfTheLayout) {
  auto file = vellmark::parse_key_file(
      "# kept by the program\n[https://a.test]\nnotifications=allow\n\n"
      "[https://b.test:8443]\n camera = block \nlater-key=x\n");
  // ASSERT rather than EXPECT, since the lines below look into the result and its first two
  // groups.
  ASSERT_TRUE(file) << file.error();
  ASSERT_EQ(file->size(), 2u);
  EXPECT_EQ((*file)[0].name, "https://a.test");
  // Spaces around the key and the value are trimmed: " camera = block " is found as "camera" with
  // the value "block". A space inside a key is an error, as a row below shows.
  EXPECT_EQ(*(*file)[1].find("camera"), "block");
  // find returns a pointer, and null when the group has no such key, so the result must be checked
  // before it is read.
  EXPECT_EQ((*file)[1].find("microphone"), nullptr);

  struct Case {
    const char* label;
    // A std::string because one row begins with a NUL byte. Its length of 3 is given, where a C
    // string would end at once and test the empty text.
    std::string text;
    std::string error;
  } broken[] = {
      {"a key before any group", "notifications=allow\n", "line 1 is not a key=value line of a group"},
      {"a line without =", "[a]\ngarbage\n", "line 2 is not a key=value line of a group"},
      {"an unclosed header", "[a\n", "line 1 is not a group header"},
      {"an empty header", "[]\n", "line 1 is not a group header"},
      {"a key with a space", "[a]\nmy key=1\n", "line 2 is not a key=value line of a group"},
      {"bytes that are not UTF-8", "[a]\nk=\xff\n", "not UTF-8 text"},
      {"binary garbage", std::string("\x00\x01\x02", 3), "line 1 is not a key=value line of a group"},
  };
  for (const auto& c : broken) {
    auto read = vellmark::parse_key_file(c.text);
    ASSERT_FALSE(read) << c.label;
    EXPECT_EQ(read.error(), c.error) << c.label;
  }
  // Empty text is a valid file without groups, not a broken one.
  EXPECT_TRUE(vellmark::parse_key_file(""));
}

TEST(SitePermissions, AnswersSurviveWritingAndReadingBack) {
  shell::SitePermissions permissions;
  permissions.set("https://mail.example.com", PermissionKind::Notifications, PermissionAnswer::Allow);
  permissions.set("https://mail.example.com", PermissionKind::Camera, PermissionAnswer::Block);
  permissions.set("http://127.0.0.1:8080", PermissionKind::Location, PermissionAnswer::Allow);
  // A second answer for the same origin and kind replaces the first, so Location has to read back
  // as Block.
  permissions.set("http://127.0.0.1:8080", PermissionKind::Location, PermissionAnswer::Block);
  permissions.set("http://127.0.0.1:8080", PermissionKind::Downloads, PermissionAnswer::Allow);

  // Goes through the written text and not a copy of the object, so the origin's colons, slashes
  // and port must survive as a group header.
  auto again = shell::SitePermissions::read(permissions.write());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->find("https://mail.example.com", PermissionKind::Notifications), PermissionAnswer::Allow);
  EXPECT_EQ(again->find("https://mail.example.com", PermissionKind::Camera), PermissionAnswer::Block);
  EXPECT_EQ(again->find("http://127.0.0.1:8080", PermissionKind::Location), PermissionAnswer::Block);
  EXPECT_EQ(again->find("http://127.0.0.1:8080", PermissionKind::Downloads), PermissionAnswer::Allow);
  // A kind that was not set stays unanswered, even though this origin has answers for other kinds.
  EXPECT_EQ(again->find("https://mail.example.com", PermissionKind::Microphone), std::nullopt);
  EXPECT_EQ(again->origins(PermissionKind::Notifications, PermissionAnswer::Allow),
            std::vector<std::string>{"https://mail.example.com"});
}

TEST(SitePermissions, KindsAndAnswersOfALaterVersionArePassedOver) {
  // Two lines are unknown in different ways: teleport is no known kind, and ask is no known
  // answer. Both are dropped without an error, so the notifications answer in the same group is
  // still read.
  auto read = shell::SitePermissions::read("[https://a.test]\nnotifications=allow\nteleport=allow\ncamera=ask\n");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->find("https://a.test", PermissionKind::Notifications), PermissionAnswer::Allow);
  EXPECT_EQ(read->find("https://a.test", PermissionKind::Camera), std::nullopt);
  // Passing over applies to well-formed lines only. Text that breaks the layout still fails the
  // whole read.
  EXPECT_FALSE(shell::SitePermissions::read("this is no settings file"));
}

TEST(SitePermissions, TheQuestionNamesTheHostAndWhatItWants) {
  struct Case {
    // A list, because one request can ask for camera and microphone together. Those two are joined
    // into one sentence, "use your camera and microphone", rather than asked one after the other.
    std::vector<PermissionKind> kinds;
    const char* question;
  } cases[] = {
      {{PermissionKind::Notifications}, "mail.test wants to show notifications"},
      {{PermissionKind::Location}, "mail.test wants to know your location"},
      {{PermissionKind::Camera}, "mail.test wants to use your camera"},
      {{PermissionKind::Microphone}, "mail.test wants to use your microphone"},
      {{PermissionKind::Camera, PermissionKind::Microphone}, "mail.test wants to use your camera and microphone"},
      {{PermissionKind::Screen}, "mail.test wants to share your screen"},
      {{PermissionKind::Clipboard}, "mail.test wants to read your clipboard"},
      {{PermissionKind::Downloads}, "mail.test wants to download several files"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::permission_question("mail.test", c.kinds), c.question);
}

TEST(SitePermissions, KeptAnswersCombineOverTheKindsOfARequest) {
  // Clipboard gets no answer here, which makes it the unanswered kind in the rows below.
  shell::SitePermissions kept;
  kept.set("https://a.test", PermissionKind::Camera, PermissionAnswer::Allow);
  kept.set("https://a.test", PermissionKind::Microphone, PermissionAnswer::Block);
  kept.set("https://a.test", PermissionKind::Notifications, PermissionAnswer::Allow);
  kept.set("https://a.test", PermissionKind::Location, PermissionAnswer::Allow);
  // One Block decides for Block, otherwise one unanswered kind gives std::nullopt, and only a
  // request whose kinds are all allowed gives Allow. Clipboard with Microphone shows the order:
  // the first is unanswered and the second blocked, and the result is Block, so the search must
  // not stop at the first gap.
  struct Case {
    const char* label;
    const char* origin;
    std::vector<PermissionKind> kinds;
    std::optional<PermissionAnswer> answer;
  } cases[] = {
      {"one kind allowed", "https://a.test", {PermissionKind::Notifications}, PermissionAnswer::Allow},
      {"all kinds allowed",
       "https://a.test",
       {PermissionKind::Camera, PermissionKind::Location},
       PermissionAnswer::Allow},
      {"one kind blocked blocks all",
       "https://a.test",
       {PermissionKind::Camera, PermissionKind::Microphone},
       PermissionAnswer::Block},
      {"a kind not answered asks", "https://a.test", {PermissionKind::Camera, PermissionKind::Clipboard}, std::nullopt},
      {"blocked before unanswered",
       "https://a.test",
       {PermissionKind::Clipboard, PermissionKind::Microphone},
       PermissionAnswer::Block},
      {"another origin asks", "https://b.test", {PermissionKind::Camera}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::kept_answer(kept, c.origin, c.kinds), c.answer) << c.label;
}

TEST(SitePermissions, QueriedNamesMapToKinds) {
  // Names are matched exactly and with their case, so "Camera" maps to nothing. Two names need
  // care: "geolocation" is the Location kind, and of the clipboard names only "clipboard-read" has
  // a kind.
  struct Case {
    const char* name;
    std::optional<PermissionKind> kind;
  } cases[] = {
      {"notifications", PermissionKind::Notifications},
      {"geolocation", PermissionKind::Location},
      {"camera", PermissionKind::Camera},
      {"microphone", PermissionKind::Microphone},
      {"clipboard-read", PermissionKind::Clipboard},
      {"clipboard-write", std::nullopt},
      {"Camera", std::nullopt},
      {"", std::nullopt},
      {"push", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::queried_permission_kind(c.name), c.kind) << c.name;
}

}  // namespace
