/*
 * Covers where the icon file goes and what is read from a complete set. The path cases without
 * dots are worked out from the text alone, while the dot names need a real folder and a changed
 * working directory.
 */
#include "tools/iconutil/icon_set.hpp"

#include <gtest/gtest.h>

#include "png_fixture.hpp"
#include "scratch_dir.hpp"

namespace vellmark::tools {
namespace {

namespace fs = std::filesystem;

TEST(IconSet, IcnsPathIsTheFoldersSibling) {
  const struct {
    fs::path folder;
    fs::path expected;
  } cases[] = {
      {"x/icon.iconset", "x/icon.icns"},
      {"x/icon.iconset/", "x/icon.icns"},
      {"/a/My App.app/Contents/Resources/icon.iconset", "/a/My App.app/Contents/Resources/icon.icns"},
      {"plain", "plain.icns"},
  };
  for (const auto& c : cases) EXPECT_EQ(icns_path_for(c.folder), c.expected) << c.folder;
}

// "." and ".." name the folder by where one stands: the icon file takes the
// folder's real name and lies beside it, as for any other way of naming it.
TEST(IconSet, DotNamesGiveTheFoldersRealName) {
  testing::ScratchDir dir;
  const fs::path folder = dir.path() / "My Icons.iconset";
  // The subfolder has to exist for "sub/.." to be resolved through the file system.
  fs::create_directories(folder / "sub");
  for (const IconSlot& slot : icon_slots) {
    testing::write_bytes(folder / slot.file_name, testing::rgba_png(slot.pixels, slot.pixels));
  }
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  // The expected path is canonical as well, since the scratch folder may itself be reached through
  // a symbolic link.
  const fs::path real = fs::canonical(dir.path()) / "My Icons.icns";
  // The forms ending in a slash first lose it, then are resolved like "." and "sub/..".
  const fs::path named[] = {".", "./", "sub/..", "sub/../"};
  for (const fs::path& name : named) EXPECT_EQ(icns_path_for(name), real) << name;
  const Status packed = pack_icon_set(".");
  // The working directory belongs to the whole process, so it is restored before ASSERT_TRUE can
  // leave the test early.
  fs::current_path(before);
  ASSERT_TRUE(packed) << packed.error();
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "My Icons.icns"));
  EXPECT_FALSE(fs::exists(dir.path() / "..icns"));
  EXPECT_FALSE(fs::exists(folder / "..icns"));
}

TEST(IconSet, ReadsTenImagesSmallestFirst) {
  testing::ScratchDir dir;
  for (const IconSlot& slot : icon_slots) {
    testing::write_bytes(dir.path() / slot.file_name, testing::rgba_png(slot.pixels, slot.pixels));
  }
  const Result<std::vector<IcnsElement>> images = read_icon_set(dir.path());
  ASSERT_TRUE(images) << images.error();
  std::vector<std::string> types;
  for (const IcnsElement& element : *images) types.push_back(element.type);
  EXPECT_EQ(types,
            (std::vector<std::string>{"icp4", "ic11", "icp5", "ic12", "ic07", "ic13", "ic08", "ic14", "ic09", "ic10"}));
  // The largest picture comes last, and its bytes must arrive unchanged.
  EXPECT_EQ(images->back().data, testing::rgba_png(1024, 1024));
}

}  // namespace
}  // namespace vellmark::tools
