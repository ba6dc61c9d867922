/*
 * Checks which addresses candidates_to_try returns and in what order. One test compares whole
 * lists for small sets of declarations; the other gives more declarations than are tried and looks
 * at where the list is cut. No fetching is involved, so the addresses need not exist.
 */
#include "creation/site_icon/candidate_order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "candidate_printing.hpp"

namespace vellmark::site_icon {

namespace {

constexpr auto manifest = Origin::manifest;
constexpr auto apple = Origin::apple_touch_icon;
constexpr auto link = Origin::png_link;
constexpr auto favicon = Origin::favicon;

// Each row gives a page address, what was declared, and the exact list expected back.
TEST(CandidatesToTry, LargestFirstThenByOrigin) {
  struct Case {
    std::string name;
    std::string page;
    std::vector<IconCandidate> declared;
    std::vector<IconCandidate> tried;
  };
  // In the row of ties, l512 leads and the four candidates of 180 follow as manifest, touch icons,
  // then link, with t180 ahead of t180b because it was declared first. The link of size 0 still
  // comes before the favicon, which is also 0. In the row of repeated addresses, i.png appears
  // once, with 512 and the manifest origin of its larger declaration.
  const std::vector<Case> cases = {
      {"none declared", "https://a.test/app/", {}, {{"https://a.test/favicon.ico", 0, favicon}}},
      {"largest first, ties by origin, then page order",
       "https://a.test/",
       {{"https://a.test/l180.png", 180, link},
        {"https://a.test/l512.png", 512, link},
        {"https://a.test/t180.png", 180, apple},
        {"https://a.test/m180.png", 180, manifest},
        {"https://a.test/l0.png", 0, link},
        {"https://a.test/t180b.png", 180, apple}},
       {{"https://a.test/l512.png", 512, link},
        {"https://a.test/m180.png", 180, manifest},
        {"https://a.test/t180.png", 180, apple},
        {"https://a.test/t180b.png", 180, apple},
        {"https://a.test/l180.png", 180, link},
        {"https://a.test/l0.png", 0, link},
        {"https://a.test/favicon.ico", 0, favicon}}},
      {"each address once, its largest declaration kept",
       "http://a.test/",
       {{"http://a.test/i.png", 192, link},
        {"http://a.test/i.png", 512, manifest},
        {"http://a.test/j.png", 256, apple}},
       {{"http://a.test/i.png", 512, manifest},
        {"http://a.test/j.png", 256, apple},
        {"http://a.test/favicon.ico", 0, favicon}}},
      {"a declared favicon.ico is not tried twice",
       "http://a.test/x/y",
       {{"http://a.test/favicon.ico", 0, link}},
       {{"http://a.test/favicon.ico", 0, link}}},
      {"plain http is skipped for a page on https",
       "https://a.test/",
       {{"http://a.test/big.png", 512, manifest}, {"https://a.test/small.png", 128, link}},
       {{"https://a.test/small.png", 128, link}, {"https://a.test/favicon.ico", 0, favicon}}},
      {"both schemes for a page on http",
       "http://a.test/",
       {{"https://cdn.test/big.png", 512, manifest}, {"http://a.test/small.png", 128, link}},
       {{"https://cdn.test/big.png", 512, manifest},
        {"http://a.test/small.png", 128, link},
        {"http://a.test/favicon.ico", 0, favicon}}},
  };
  for (const Case& c : cases) {
    // Comparing the vectors checks order and length along with the candidates.
    EXPECT_EQ(candidates_to_try(c.declared, c.page), c.tried) << c.name;
  }
}

TEST(CandidatesToTry, AtMostEightDeclaredAndTheFavicon) {
  std::vector<IconCandidate> declared;
  // Sides rise from 1 to 20, so a list merely cut in the order given would fail.
  for (std::uint32_t side = 1; side <= 20; ++side) {
    declared.push_back({"https://a.test/" + std::to_string(side) + ".png", side, link});
  }
  const auto tried = candidates_to_try(declared, "https://a.test/");
  // An assertion that stops the test, because the lines below index into the list.
  ASSERT_EQ(tried.size(), max_declared_tries + 1);
  EXPECT_EQ(tried.front().declared, 20u);
  // The eight largest of 1 to 20 are 20 down to 13.
  EXPECT_EQ(tried[max_declared_tries - 1].declared, 13u);
  // The favicon comes on top of the limit and takes no declared place.
  EXPECT_EQ(tried.back().origin, favicon);
}

}  // namespace
}  // namespace vellmark::site_icon
