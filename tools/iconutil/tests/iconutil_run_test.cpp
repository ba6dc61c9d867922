// Runs the built iconutil the way the icon stage does.
#include <gtest/gtest.h>

#include <algorithm>

#include "png_fixture.hpp"
#include "scratch_dir.hpp"
#include "tool_run.hpp"
#include "tools/iconutil/icon_set.hpp"

namespace vellmark::tools {
namespace {

namespace fs = std::filesystem;
using testing::run_tool;
using testing::ToolRun;

// A complete icon set in "<parent>/icon.iconset".
fs::path make_icon_set(const fs::path& parent) {
  fs::path folder = parent / "icon.iconset";
  fs::create_directories(folder);
  // Every picture has exactly the size its slot demands, so a test can spoil one file and know
  // that this alone causes the refusal.
  for (const IconSlot& slot : icon_slots) {
    testing::write_bytes(folder / slot.file_name, testing::rgba_png(slot.pixels, slot.pixels));
  }
  return folder;
}

ToolRun iconutil(const fs::path& folder) { return run_tool(ICONUTIL_TOOL_PATH, {"-c", "icns", folder.string()}); }

// Sorted because directory_iterator gives no fixed order; the tests compare the whole list, so an
// unexpected extra file fails them too.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(IconutilRun, PacksAFullSetThatAnotherReaderLists) {
  testing::ScratchDir dir;
  // The space in the path checks that the folder arrives as a single argument.
  const fs::path parent = dir.path() / "My App.app" / "Resources";
  const fs::path folder = make_icon_set(parent);
  const ToolRun run = iconutil(folder);
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(names_in(parent), (std::vector<std::string>{"icon.icns", "icon.iconset"}));

  const std::string icns = testing::read_bytes(parent / "icon.icns");
  // An ICNS file is never shorter than its eight-byte header.
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(icns.substr(0, 4), "icns");

  // The skip comes after the checks that need only iconutil, so those still run where icns2png is
  // absent.
  if (std::string(ICNS2PNG_PATH).empty()) GTEST_SKIP() << "icns2png not installed";
  const ToolRun listing = run_tool(ICNS2PNG_PATH, {"-l", (parent / "icon.icns").string()});
  ASSERT_EQ(listing.exit_code, 0) << listing.standard_output << listing.standard_error;
  for (const IconSlot& slot : icon_slots) {
    // Matching the quotes as well keeps a type from being found inside some longer word of the
    // listing.
    const std::string quoted = std::string("'").append(slot.icns_type).append("'");
    EXPECT_NE(listing.standard_output.find(quoted), std::string::npos) << slot.icns_type << " missing from:\n"
                                                                       << listing.standard_output;
  }
}

TEST(IconutilRun, RefusesAnIncompleteOrWrongSet) {
  // Each row spoils one file of a full set. The 32-pixel picture is a valid PNG, but its @2x name
  // demands 64. The last row keeps a correct 16x16 header and adds max_image_bytes zeros, so only
  // the size limit can refuse it.
  const struct {
    const char* name;
    const char* file;
    std::string bytes;  // empty: remove the file
  } cases[] = {
      {"missing image", "icon_128x128.png", ""},
      {"2x image at 1x size", "icon_32x32@2x.png", testing::rgba_png(32, 32)},
      {"not square", "icon_512x512@2x.png", testing::rgba_png(1024, 1023)},
      {"not a PNG", "icon_16x16.png", testing::bmp_bytes()},
      {"image above the size limit", "icon_16x16.png", testing::rgba_png(16, 16) + std::string(max_image_bytes, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir;
    const fs::path folder = make_icon_set(dir.path());
    if (c.bytes.empty()) {
      fs::remove(folder / c.file);
    } else {
      testing::write_bytes(folder / c.file, c.bytes);
    }
    const ToolRun run = iconutil(folder);
    EXPECT_NE(run.exit_code, 0);
    // The error must name the file at fault, so that the user knows which picture to mend.
    EXPECT_NE(run.standard_error.find(c.file), std::string::npos) << run.standard_error;
    // Exactly one newline means one line of error text, with nothing else printed around it.
    EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1) << run.standard_error;
    // No icon file and no temporary left beside the folder.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"icon.iconset"});
  }
}

// The folder is a valid set, so the command line is the only reason to refuse. The rows cover too
// few arguments, too many, a wrong format word and a wrong option.
TEST(IconutilRun, RefusesOtherCommandLines) {
  testing::ScratchDir dir;
  const fs::path folder = make_icon_set(dir.path());
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-c", "icns"},
      {"-c", "iconset", folder.string()},
      {"-x", "icns", folder.string()},
      {"-c", "icns", folder.string(), "-o"},
  };
  for (const auto& args : cases) {
    const ToolRun run = run_tool(ICONUTIL_TOOL_PATH, args);
    EXPECT_NE(run.exit_code, 0) << args.size();
    EXPECT_FALSE(run.standard_error.empty()) << args.size();
  }
  // Had one of these commands been carried out, icon.icns would now lie beside the folder.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"icon.iconset"});
}

}  // namespace
}  // namespace vellmark::tools
