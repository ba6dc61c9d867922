#include "maker/updates/semver.hpp"
#include "maker/updates/update_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vellmark::updates::announces_newer;
using vellmark::updates::compare_versions;
using vellmark::updates::parse_version;

// What a manifest version answers against the program's own "0.0.2".
TEST(AnnouncesNewer, AgainstTheProgramVersion) {
  struct Case {
    std::string manifest;
    bool newer;
  };
  const std::vector<Case> cases = {
      {"0.0.2", false},
      {"0.0.3", true},
      {"0.1.0", true},
      {"1.0.0", true},
      {"0.0.1", false},
      {"0.0.3-beta", true},   // PATCH decides before the pre-release
      {"0.0.2-rc.1", false},  // a pre-release is below the release
      {"0.0.2+1", true},      // build metadata decides when all else is equal
      {"0.0.2+0", true},
      {"0.0.2+build.07", true},  // leading zeros are allowed in build metadata
      {"0.0.1+999", false},
      {"0.0.3-0", true},
      {"0.0.3-x-y-z.--", true},
      {"18446744073709551615.0.0", true},
      // Refused by strict parsing.
      {"v0.0.3", false},
      {"0.1", false},
      {"00.0.3", false},
      {"0.00.3", false},
      {"0.0.03", false},
      {" 0.0.3", false},
      {"0.0.3 ", false},
      {"0.0.3\n", false},
      {"", false},
      {"0.0.3.4", false},
      {"0.0.", false},
      {"..", false},
      {"0.0.3-", false},
      {"0.0.3+", false},
      {"0.0.3-01", false},  // numeric pre-release identifier with a leading zero
      {"0.0.3-alpha..1", false},
      {"0.0.3-alpha.", false},
      {"0.0.3+a..b", false},
      {"0.0.3-a_b", false},
      {"0.0.3+b\xc3\xa9", false},
      {"0.0.3-+", false},
      {"+0.0.3", false},
      {"-0.0.3", false},
      {"0.-0.3", false},
      {"0x1.0.0", false},
      {"18446744073709551616.0.0", false},  // one past the unsigned 64-bit range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(announces_newer(c.manifest, "0.0.2"), c.newer) << '"' << c.manifest << '"';
  }
}

// Each version is smaller than every one after it.
TEST(CompareVersions, OrdersPreReleaseAndBuildMetadata) {
  const std::vector<std::string> ascending = {
      "0.9.99",
      "1.0.0-0",
      "1.0.0-2",
      "1.0.0-11",
      "1.0.0-99999999999999999999999",  // beyond 64 bits, still compared by value
      "1.0.0-1a",                       // digits before other identifiers
      "1.0.0-alpha",
      "1.0.0-alpha.1",
      "1.0.0-alpha.beta",
      "1.0.0-alphabet",  // a shorter identifier that begins the longer sorts first
      "1.0.0-beta",
      "1.0.0-beta.2",
      "1.0.0-beta.11",
      "1.0.0-rc.1",
      "1.0.0-rc.1+0",
      "1.0.0",
      "1.0.0+0",
      "1.0.0+00",  // same value, more leading zeros
      "1.0.0+1",
      "1.0.0+001",
      "1.0.0+10",
      "1.0.0+10.0",
      "1.0.0+A",
      "1.0.0+a",
      "1.0.0+a-",
      "1.0.0+b",
      "1.0.1-alpha",
      "1.1.0",
      "2.0.0",
      "10.0.0",
  };
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    const auto a = parse_version(ascending[i]);
    ASSERT_TRUE(a) << ascending[i];
    EXPECT_TRUE(compare_versions(*a, *a) == 0) << ascending[i];
    for (std::size_t j = i + 1; j < ascending.size(); ++j) {
      const auto b = parse_version(ascending[j]);
      ASSERT_TRUE(b) << ascending[j];
      EXPECT_TRUE(compare_versions(*a, *b) < 0) << ascending[i] << " < " << ascending[j];
      EXPECT_TRUE(compare_versions(*b, *a) > 0) << ascending[j] << " > " << ascending[i];
    }
  }
}

TEST(ParseVersion, KeepsTheParts) {
  const auto v = parse_version("18446744073709551615.2.3-rc.1+build.007");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 18446744073709551615u);
  EXPECT_EQ(v->minor, 2u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"build", "007"}));
}

}  // namespace
