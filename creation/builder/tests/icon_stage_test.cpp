/*
 * Drives run_icon_stage with shell scripts in place of the two tools, then judges it by the
 * scripts' argument logs and by the files left in a temporary folder. SetUp makes the scratch
 * folder and both source pictures; run() writes the scripts afresh and calls the stage. The logs
 * are appended to, so a test that reads one after several runs has to remove it in between. Some
 * tests call the stage directly, to leave out a tool or the resource folder.
 */
#include "icon_stage.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "common/child_process.hpp"
#include "maker_resources.hpp"
#include "test_support.hpp"

namespace vellmark::builder {
namespace {

using namespace vellmark::builder::testing;

// Runs the stage against shell-script tools that log their arguments.
class IconStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch());
    write_file(source(), "picture");
    write_file(root.path() / "resources" / "assets" / "app.png", "default picture");
  }
  fs::path resources() const { return root.path() / "resources"; }
  fs::path scratch() const { return root.path() / "Resources" / "icon.iconset"; }
  BundlePaths paths() const { return {root.path(), scratch(), root.path()}; }
  // The iconutil script swaps the scratch folder's .iconset ending for .icns, so the packed icon
  // lands beside that folder.
  fs::path icns() const { return root.path() / "Resources" / "icon.icns"; }
  // Folder and file name both hold a space, so a tool call that split its arguments would log
  // different lines.
  fs::path source() const { return root.path() / "my pictures" / "my icon.png"; }
  fs::path sips_log() const { return root.path() / "sips.log"; }
  fs::path iconutil_log() const { return root.path() / "iconutil.log"; }

  // sips_fail_at counts runs from 1; 0 lets all of them succeed.
  Status run(const std::string& icon, int sips_fail_at = 0, int iconutil_exit = 0) {
    write_fake_sips(root.path() / "sips", sips_log(), sips_fail_at);
    write_fake_iconutil(root.path() / "iconutil", iconutil_log(), iconutil_exit);
    return run_icon_stage(paths(), icon, resources(), root.path() / "sips", root.path() / "iconutil");
  }

  // The argument lines that the n-th row's sips run must receive.
  std::vector<std::string> expected_sips_lines(const fs::path& from, std::size_t rows) const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < rows; ++i) {
      const auto pixels = std::to_string(icon_set_pictures[i].pixels);
      // Six arguments, then the "--" the script itself logs after each run, so ten rows give 70
      // lines.
      lines.insert(lines.end(), {"-z", pixels, pixels, from.string(), "--out",
                                 (scratch() / icon_set_pictures[i].file_name).string(), "--"});
    }
    return lines;
  }

  TempFolder root;
};

TEST_F(IconStageTest, TenResizesThenOnePackThenScratchRemoved) {
  ASSERT_TRUE(run(source().string()));
  EXPECT_EQ(lines_of(sips_log()), expected_sips_lines(source(), 10));
  EXPECT_EQ(lines_of(iconutil_log()), (std::vector<std::string>{"-c", "icns", scratch().string()}));
  EXPECT_TRUE(fs::exists(icns()));
  EXPECT_FALSE(fs::exists(scratch()));
}

TEST_F(IconStageTest, OnlyTheExactWordDefaultPicksTheMakersImage) {
  const std::pair<std::string, fs::path> cases[] = {
      {"default", resources() / "assets" / "app.png"},
      {"Default", "Default"},
      {"default ", "default "},
  };
  for (const auto& [icon, expected_source] : cases) {
    // Without this the log would still begin with the previous case's run, and lines[3] would show
    // that case's source.
    fs::remove(sips_log());
    // A run that succeeds removes the scratch folder, so the next case needs it made again.
    fs::create_directories(scratch());
    // Only the source the tool was given matters here, not the outcome.
    static_cast<void>(run(icon));
    const auto lines = lines_of(sips_log());
    // The source comes fourth, after "-z" and the size given twice. The script logs before it
    // copies, so the line is there even when the source does not exist.
    ASSERT_GE(lines.size(), 4u) << icon;
    EXPECT_EQ(lines[3], expected_source.string()) << icon;
  }
}

TEST_F(IconStageTest, FailingThirdResizeStopsAndKeepsTheFirstTwo) {
  EXPECT_FALSE(run(source().string(), 3));
  // The third run logs its arguments before it exits with 3, so three blocks are expected although
  // only two pictures were written.
  EXPECT_EQ(lines_of(sips_log()), expected_sips_lines(source(), 3));
  EXPECT_EQ(tree_of(scratch()), (std::set<std::string>{"icon_512x512@2x.png", "icon_512x512.png"}));
  EXPECT_FALSE(fs::exists(iconutil_log()));
  EXPECT_FALSE(fs::exists(icns()));
}

TEST_F(IconStageTest, FailingPackKeepsAllTenImages) {
  // All resizes succeed here; the pack script exits with 1 before it writes the icon file.
  EXPECT_FALSE(run(source().string(), 0, 1));
  EXPECT_EQ(tree_of(scratch()).size(), 10u);
  EXPECT_FALSE(fs::exists(icns()));
}

TEST_F(IconStageTest, MissingToolsFail) {
  // No script named no_sips exists, so this call already fails at the image tool. The call after
  // it has a working one and fails only at packing.
  EXPECT_FALSE(
      run_icon_stage(paths(), source().string(), resources(), root.path() / "no_sips", root.path() / "iconutil"));
  write_fake_sips(root.path() / "sips", sips_log());
  EXPECT_FALSE(
      run_icon_stage(paths(), source().string(), resources(), root.path() / "sips", root.path() / "no_iconutil"));
  // These pictures come from the second call and show that it got through every resize.
  EXPECT_EQ(tree_of(scratch()).size(), 10u);
}

TEST_F(IconStageTest, DefaultIconWithoutResourceFolderRunsNoTool) {
  write_fake_sips(root.path() / "sips", sips_log());
  write_fake_iconutil(root.path() / "iconutil", iconutil_log());
  ::testing::internal::CaptureStderr();
  const Status stage = run_icon_stage(paths(), "default", std::nullopt, root.path() / "sips", root.path() / "iconutil");
  // Answered, not printed: the front end prints it once.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(stage);
  EXPECT_EQ(stage.error(), "Failed to resolve default icon");
  // Even one sips run would have created the log, so its absence shows the stage stopped before
  // resizing.
  EXPECT_FALSE(fs::exists(sips_log()));
}

TEST_F(IconStageTest, OwnSourceNeedsNoResourceFolder) {
  write_fake_sips(root.path() / "sips", sips_log());
  write_fake_iconutil(root.path() / "iconutil", iconutil_log());
  EXPECT_TRUE(run_icon_stage(paths(), source().string(), std::nullopt, root.path() / "sips", root.path() / "iconutil"));
}

TEST(ResolveTool, RelativeToolPathsLieInTheResourceFolder) {
  const fs::path resources = "/opt/Vellmark.app/Contents/Resources";
  EXPECT_EQ(resolve_tool(resources, "/usr/bin/sips"), fs::path("/usr/bin/sips"));
  EXPECT_EQ(resolve_tool(std::nullopt, "/usr/bin/sips"), fs::path("/usr/bin/sips"));
  EXPECT_EQ(resolve_tool(resources, "tools/sips"), resources / "tools/sips");
  // Without a folder a relative path has nothing to be joined to; the answer is an empty path,
  // which run_tool must report as a failure.
  EXPECT_EQ(resolve_tool(std::nullopt, "tools/sips"), fs::path());
  EXPECT_FALSE(run_tool(resolve_tool(std::nullopt, "tools/sips"), {}, tool_time_limit));
}

}  // namespace
}  // namespace vellmark::builder
