/*
 * Checks the script given to pages and the token that signs their calls. The script is a template
 * whose marks are filled with the shell's names and the token, and the tests look for the finished
 * pieces of code.
 */
#include "page_api_script.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(PageApiScript, FillsEveryNameAndTheToken) {
  // The names hold `+`, `.` and `$` on purpose: they must arrive in the script unchanged.
  const shell::ShellNames names{"web+app-2.x", "$app_2", "main", "APP"};
  const std::string script = shell::page_api_script(names, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(script.find('@'), std::string::npos) << "a mark left unfilled";
  // Only pages of the program's own scheme, over the channel of its name.
  EXPECT_NE(script.find("location.protocol !== 'web+app-2.x:'"), std::string::npos);
  EXPECT_NE(script.find("handlers['$app_2']"), std::string::npos);
  EXPECT_NE(script.find("Object.defineProperty(window, '$app_2',"), std::string::npos);
  EXPECT_NE(script.find("const token = '0123456789abcdef0123456789abcdef';"), std::string::npos);
  EXPECT_NE(script.find("'web+app-2.x-file://localhost' + String(path)"), std::string::npos);
}

TEST(PageApiScript, EachRunHasItsOwnToken) {
  const std::string first = shell::new_page_token();
  const std::string second = shell::new_page_token();
  // `regex_match` covers the whole text, so the token has exactly 32 lower-case hex digits.
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{32}"))) << first;
  EXPECT_TRUE(std::regex_match(second, std::regex("[0-9a-f]{32}"))) << second;
  EXPECT_NE(first, second);
}

}  // namespace
