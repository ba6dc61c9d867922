/*
 * Feeds argument lists straight to parse_resize_args, without running the tool, and checks both
 * the parsed request and the refusals.
 */
#include "resize_request.hpp"

#include <gtest/gtest.h>

namespace vellmark::tools {
namespace {

// The sizes differ so that swapping height and width would fail the test.
TEST(ResizeRequest, ReadsHeightBeforeWidth) {
  const Result<ResizeRequest> parsed = parse_resize_args({"-z", "20", "10", "in file.png", "--out", "out/x.png"});
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->height, 20);
  EXPECT_EQ(parsed->width, 10);
  EXPECT_EQ(parsed->source, "in file.png");
  EXPECT_EQ(parsed->target, "out/x.png");
}

// Past the empty list, each case spoils a valid command in one place. 99999999999 overflows a
// 32-bit int, while 16384000 fits one and so needs an upper limit to be refused.
TEST(ResizeRequest, RefusesMalformedCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-z", "16", "16", "a.png"},
      {"-z", "16", "16", "a.png", "--out"},
      {"-z", "16", "16", "a.png", "--out", "b.png", "extra"},
      {"-Z", "16", "16", "a.png", "--out", "b.png"},
      {"-z", "16", "16", "a.png", "-o", "b.png"},
      {"-z", "0", "16", "a.png", "--out", "b.png"},
      {"-z", "16", "-16", "a.png", "--out", "b.png"},
      {"-z", "16x", "16", "a.png", "--out", "b.png"},
      {"-z", "", "16", "a.png", "--out", "b.png"},
      {"-z", "+16", "16", "a.png", "--out", "b.png"},
      {"-z", "16", "99999999999", "a.png", "--out", "b.png"},
      {"-z", "16", "16384000", "a.png", "--out", "b.png"},
      {"-z", "16", "16", "", "--out", "b.png"},
      {"-z", "16", "16", "a.png", "--out", ""},
  };
  for (const auto& args : cases) {
    std::string line;
    // Brackets keep an empty argument visible, as [].
    for (const auto& arg : args) line += "[" + arg + "] ";
    const Result<ResizeRequest> parsed = parse_resize_args(args);
    // Stops at an accepted list, because error() below is meaningful only after a failure.
    ASSERT_FALSE(parsed) << line;
    EXPECT_FALSE(parsed.error().empty()) << line;
  }
}

}  // namespace
}  // namespace vellmark::tools
