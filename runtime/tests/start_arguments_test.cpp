/*
 * Runs the argument reader over tables of command lines, first those it accepts with the values
 * they give, then those it refuses with the exact message.
 */
#include "runtime/start_arguments.hpp"

#include <gtest/gtest.h>

namespace vellmark::runtime {
namespace {

using Args = std::vector<std::string>;

TEST(StartArguments, HowTheStartCameAboutAndWhichPage) {
  // After "--" the text "--at-login" is an address, so at_login stays false. An empty command line
  // is a plain start with no address.
  const struct {
    Args arguments;
    bool at_login;
    std::optional<std::string> address;
  } cases[] = {
      {{}, false, std::nullopt},
      {{"--at-login"}, true, std::nullopt},
      {{"https://mail.example.com/inbox"}, false, "https://mail.example.com/inbox"},
      {{"--at-login", "https://a.example/"}, true, "https://a.example/"},
      // A launcher hands over whatever the link was: it is checked where it is placed.
      {{"javascript:alert(1)"}, false, "javascript:alert(1)"},
      {{"--", "--at-login"}, false, "--at-login"},
      {{"-"}, false, "-"},
  };
  for (const auto& c : cases) {
    const Result<StartArguments> start = read_start_arguments(c.arguments);
    // Ends the whole test on a refusal, since the result holds no value to read below.
    ASSERT_TRUE(start) << start.error();
    EXPECT_EQ(start->at_login, c.at_login);
    EXPECT_EQ(start->address, c.address);
  }
}

TEST(StartArguments, AnythingElseIsRefusedSayingWhat) {
  // In the last case "--" turns "--at-login" into a second address, so the message is about
  // addresses, not options.
  const struct {
    Args arguments;
    const char* error;
  } cases[] = {
      {{"--hidden"}, "unknown option --hidden"},
      {{"https://a.example/", "https://b.example/"}, "one address at a time is opened"},
      {{"--", "https://a.example/", "--at-login"}, "one address at a time is opened"},
  };
  for (const auto& c : cases) {
    const Result<StartArguments> start = read_start_arguments(c.arguments);
    ASSERT_FALSE(start);
    EXPECT_EQ(start.error(), c.error);
  }
}

}  // namespace
}  // namespace vellmark::runtime
