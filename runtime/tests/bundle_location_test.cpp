/*
 * Checks that the configuration's place follows from the executable's path as text, with its last
 * two parts replaced by Resources/config.json.
 */
#include "runtime/bundle_location.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ConfigLocation, TwoFoldersAboveTheExecutable) {
  using vellmark::runtime::config_location;
  EXPECT_EQ(config_location("/home/u/Downloads/My Site.app/Contents/MacOS/VellmarkApp"),
            "/home/u/Downloads/My Site.app/Contents/Resources/config.json");
  EXPECT_EQ(config_location("/tmp/t/x/VellmarkApp"), "/tmp/t/Resources/config.json");
  // A link is not followed: its own folder counts.
  EXPECT_EQ(config_location("/opt/links/bin/site"), "/opt/links/Resources/config.json");
  // The root still counts as the second folder up.
  EXPECT_EQ(config_location("/a/VellmarkApp"), "/Resources/config.json");
  // Here the root is the first folder, with none above it.
  EXPECT_EQ(config_location("/VellmarkApp"), std::nullopt);
}

}  // namespace
