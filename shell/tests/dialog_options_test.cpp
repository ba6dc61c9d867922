/*
 * Feeds JSON a page might send into the reader of file dialog options. Each field is read by
 * itself, so a wrong type falls back to that field's default and leaves the rest usable.
 */
#include "dialog_options.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(DialogOptions, ReadsWhatThePageAsksForAndIgnoresTheRest) {
  auto png = shell::read_dialog_options(
      json::parse(R"({"multiple":false,"filters":[{"name":"Image","extensions":["png","tar.gz",3]},"x"]})"));
  EXPECT_FALSE(png.directory);
  EXPECT_FALSE(png.multiple);
  EXPECT_EQ(png.title, "Open File");
  // The string `"x"` is not a filter object and is skipped, as is the 3 among the extensions.
  ASSERT_EQ(png.filters.size(), 1u);
  EXPECT_EQ(png.filters[0].name, "Image");
  // Each letter becomes a pair of both cases, so `PNG` matches too; the dot inside `tar.gz` stays
  // as it is.
  EXPECT_EQ(png.filters[0].patterns, (std::vector<std::string>{"*.[pP][nN][gG]", "*.[tT][aA][rR].[gG][zZ]"}));

  auto folder = shell::read_dialog_options(
      json::parse(R"({"directory":true,"multiple":true,"title":"Pick","defaultPath":"/tmp"})"));
  EXPECT_TRUE(folder.directory);
  EXPECT_TRUE(folder.multiple);
  EXPECT_EQ(folder.title, "Pick");
  EXPECT_EQ(folder.default_path, "/tmp");

  // Wrong types count as absent.
  auto odd = shell::read_dialog_options(json::parse(R"({"directory":"yes","title":5,"filters":{"a":1}})"));
  EXPECT_FALSE(odd.directory);
  EXPECT_EQ(odd.title, "Open File");
  EXPECT_TRUE(odd.filters.empty());
  EXPECT_EQ(shell::read_dialog_options(json::array()).title, "Open File");
  // The default title depends on whether a folder is asked for.
  EXPECT_EQ(shell::read_dialog_options(json::parse(R"({"directory":true})")).title, "Open Folder");
}

}  // namespace
