/*
 * Plays sequences of downloads against an allowance and checks each decision. The allowance
 * remembers, for each origin, the downloads the user did not start: while no answer is kept, the
 * first is saved, the second asks and later ones are refused.
 */
#include "download_allowance.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using shell::DownloadStart;
using shell::PermissionAnswer;

struct Step {
  const char* origin;
  // A download the user started is saved even when the site is blocked, and it does not reset the
  // count: the script's next one still asks.
  bool user_started;
  // The answer on record, passed in with each call. A block refuses only from the second unasked
  // download on.
  std::optional<PermissionAnswer> kept;
  DownloadStart start;
};

constexpr const char* site = "http://127.0.0.1:8080";
constexpr const char* other = "https://files.test";
constexpr auto save = DownloadStart::save;
constexpr auto ask = DownloadStart::ask;
constexpr auto refuse = DownloadStart::refuse;
constexpr std::optional<PermissionAnswer> none;
constexpr std::optional<PermissionAnswer> allowed = PermissionAnswer::Allow;
constexpr std::optional<PermissionAnswer> blocked = PermissionAnswer::Block;

TEST(DownloadAllowance, AfterTheFirstUnaskedDownloadTheSiteIsAskedOnce) {
  struct Case {
    const char* label;
    std::vector<Step> steps;
  } cases[] = {
      {"the user's own downloads", {{site, true, none, save}, {site, true, none, save}, {site, true, none, save}}},
      {"a script's stream of downloads",
       {{site, false, none, save}, {site, false, none, ask}, {site, false, none, refuse}, {site, false, none, refuse}}},
      {"the user's download between the script's",
       {{site, false, none, save}, {site, true, none, save}, {site, false, none, ask}}},
      {"allowed in the bar or in an earlier run",
       {{site, false, allowed, save}, {site, false, allowed, save}, {site, false, allowed, save}}},
      {"blocked: the first still comes",
       {{site, false, blocked, save}, {site, false, blocked, refuse}, {site, true, blocked, save}}},
      {"each site on its own",
       {{site, false, none, save}, {other, false, none, save}, {site, false, none, ask}, {other, false, none, ask}}},
  };
  for (const auto& c : cases) {
    // Made once for each case, because its memory has to carry over from step to step but not into
    // the next case.
    shell::DownloadAllowance allowance;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      EXPECT_EQ(allowance.start(step.origin, step.user_started, step.kept), step.start)
          << c.label << ", download " << i;
    }
  }
}

}  // namespace
