/*
 * Exercises registering a site bundle with the desktop, on real files in a scratch folder. The
 * fixture lays out a bundle; the tests call register_bundle, then read back the entry and icons at
 * the places launcher_paths names, or ask launcher_is_current whether the entry still matches. The
 * identifier is not passed in: it comes from the bundle's Info.plist, which is the same for each
 * bundle here, so repeated registrations within a test aim at the same files.
 */
#include "desktop/launcher.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <utility>

#include "common/glib_owner.hpp"
#include "desktop/app_identity.hpp"
#include "desktop/desktop_entry.hpp"
#include "png_fixture.hpp"
#include "scratch_dir.hpp"
#include "tools/iconutil/icns_writer.hpp"

namespace vellmark::desktop {
namespace {

namespace fs = std::filesystem;
using tools::testing::read_bytes;
using tools::testing::rgba_png;
using tools::testing::ScratchDir;
using tools::testing::write_bytes;

constexpr const char* app_id = "com.vellmark.R&D Site";
// The escaped form of app_id: '&' (0x26) becomes _26 and the space (0x20) becomes _20. The fixture
// relies on this constant, and the first test asserts that dbus_app_id agrees with it.
constexpr const char* dbus_id = "com.vellmark.R_26D_20Site";

// Our writer's ten elements; a trailing tag on each tells apart the pairs
// that share a pixel size.
std::vector<tools::IcnsElement> standard_elements() {
  // The order counts: ic13 stands before ic08 and ic14 before ic09, and the registration test
  // expects the earlier one of each pair to be installed.
  const std::pair<const char*, std::uint32_t> slots[] = {{"icp4", 16},  {"ic11", 32},  {"icp5", 32},  {"ic12", 64},
                                                         {"ic07", 128}, {"ic13", 256}, {"ic08", 256}, {"ic14", 512},
                                                         {"ic09", 512}, {"ic10", 1024}};
  std::vector<tools::IcnsElement> elements;
  for (const auto& [type, side] : slots) {
    elements.push_back({type, rgba_png(side, side) + type});
  }
  return elements;
}

// Packs the elements into an icon file in memory. A failure is recorded with ADD_FAILURE because
// the fatal ASSERT macros return without a value and so cannot be used in a function that returns
// a string; the test then goes on with empty bytes.
std::string icns_bytes(const std::vector<tools::IcnsElement>& elements) {
  const Result<std::string> file = tools::write_icns(elements);
  if (!file) {
    ADD_FAILURE() << file.error();
    return "";
  }
  return *file;
}

std::string element_data(const std::vector<tools::IcnsElement>& elements, std::string_view type) {
  for (const auto& element : elements) {
    if (element.type == type) return element.data;
  }
  return "<no " + std::string(type) + ">";
}

class Launcher : public ::testing::Test {
 protected:
  Launcher() : dirs_{scratch_.path() / "home" / "share", scratch_.path() / "home" / "cache"} {}

  // A bundle as our builder lays it out; `icns` is written when given.
  fs::path make_bundle(const std::string& folder, const std::optional<std::string>& icns) {
    fs::path bundle = scratch_.path() / folder;
    fs::create_directories(bundle / "Contents" / "MacOS");
    fs::create_directories(bundle / "Contents" / "Resources");
    // The ampersand is escaped as XML demands; once parsed, the identifier equals app_id. It does
    // not depend on the folder name, so bundles in different folders still share one desktop
    // entry.
    write_bytes(bundle / "Contents" / "Info.plist",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                "  <key>CFBundleIdentifier</key>\n  <string>com.vellmark.R&amp;D Site</string>\n"
                "</dict>\n</plist>\n");
    const fs::path program = bundle / "Contents" / "MacOS" / "VellmarkApp";
    write_bytes(program, "#!/bin/sh\n");
    // The permissions are 0755. GLib accepts an entry only if the program it starts is executable,
    // so without these bits the load in the registration test would give null.
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    if (icns) write_bytes(bundle / "Contents" / "Resources" / "icon.icns", *icns);
    return bundle;
  }

  LauncherPaths paths() const { return launcher_paths(dirs_, dbus_id); }

  // Must stay declared before dirs_: members are initialised in declaration order, and dirs_ is
  // built from scratch_.path().
  ScratchDir scratch_;
  XdgDirs dirs_;
};

TEST_F(Launcher, PathsFollowTheDesktopAndIconThemeLayout) {
  const LauncherPaths p = paths();
  const fs::path share = dirs_.data_home;
  EXPECT_EQ(p.entry, share / "applications" / "com.vellmark.R_26D_20Site.desktop");
  EXPECT_EQ(p.icons, (std::vector<fs::path>{share / "icons/hicolor/128x128/apps/com.vellmark.R_26D_20Site.png",
                                            share / "icons/hicolor/256x256/apps/com.vellmark.R_26D_20Site.png",
                                            share / "icons/hicolor/512x512/apps/com.vellmark.R_26D_20Site.png"}));
  ASSERT_EQ(dbus_app_id(app_id), dbus_id);
}

TEST_F(Launcher, RegisterWritesTheEntryAndThreeIcons) {
  const auto elements = standard_elements();
  const fs::path bundle = make_bundle("My Site.app", icns_bytes(elements));
  // The files must be readable by the desktop whatever the umask.
  const mode_t old_mask = ::umask(077);
  const Status registered = register_bundle(dirs_, bundle, "R&D Site", "https://example.com/");
  ::umask(old_mask);
  // The umask belongs to the whole process and a failed ASSERT leaves the test at once, so the old
  // mask is put back before this check.
  ASSERT_TRUE(registered) << registered.error();

  const LauncherPaths p = paths();
  const fs::path program = bundle / "Contents" / "MacOS" / "VellmarkApp";
  // The expected text comes from the same renderer, so this pins the values handed to it and not
  // the file syntax. The escaped id is passed for two fields, while X-Vellmark-Id keeps the raw
  // one.
  EXPECT_EQ(read_bytes(p.entry), render_desktop_entry({"R&D Site",
                                                       program,
                                                       dbus_id,
                                                       dbus_id,
                                                       "https://example.com/",
                                                       {{"X-Vellmark-Bundle", bundle.string()},
                                                        {"X-Vellmark-Id", app_id},
                                                        {"X-Vellmark-Address", "https://example.com/"}},
                                                       {},
                                                       true}));
  // The first element of each size wins: the @2x image of the size below.
  EXPECT_EQ(read_bytes(p.icons[0]), element_data(elements, "ic07"));
  EXPECT_EQ(read_bytes(p.icons[1]), element_data(elements, "ic13"));
  EXPECT_EQ(read_bytes(p.icons[2]), element_data(elements, "ic14"));

  // This is 0644. Under the umask 077 a file created with mode 0666 would end up as 0600, so
  // equality here shows that the umask did not decide the mode.
  const fs::perms readable =
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  for (const fs::path& file : {p.entry, p.icons[0], p.icons[1], p.icons[2]}) {
    EXPECT_EQ(fs::status(file).permissions(), readable) << file;
    // Nothing but the final file in its folder: no temporary left over.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
        << file.parent_path();
  }

  // GLib loads an entry only when its programs exist: this one names the
  // bundle's.
  GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(p.entry.c_str()));
  ASSERT_TRUE(info);
  EXPECT_STREQ(g_desktop_app_info_get_startup_wm_class(info.get()), dbus_id);
  // Our marks read back as written, through the desktop's own reader.
  const std::pair<const char*, std::string> marks[] = {{"X-Vellmark-Bundle", bundle.string()},
                                                       {"X-Vellmark-Id", app_id},
                                                       {"X-Vellmark-Address", "https://example.com/"}};
  for (const auto& [key, value] : marks) {
    // GLib hands back a new string that the caller owns, or null when the key is absent; the
    // ASSERT comes first because comparing a null pointer with a std::string is undefined.
    GCharPtr read(g_desktop_app_info_get_string(info.get(), key));
    ASSERT_TRUE(read) << key;
    EXPECT_EQ(read.get(), value) << key;
  }
}

TEST_F(Launcher, WithoutAUsableIconFileOnlyTheEntryIsWritten) {
  std::string truncated = icns_bytes(standard_elements());
  truncated.resize(truncated.size() / 2);
  // In the last case the container is well formed but neither element holds PNG data. Its second
  // string is given the length 8 explicitly, since a plain C string would end at the first zero
  // byte and be empty.
  const struct {
    const char* name;
    std::optional<std::string> icns;
  } cases[] = {
      {"no icon file", std::nullopt},
      {"not an icon file", "GIF89a"},
      {"cut in half", truncated},
      {"no PNG in it", icns_bytes({{"is32", "raw"}, {"ic08", std::string("\x00\x00\x00\x0cjP  ", 8)}})},
  };
  for (const auto& c : cases) {
    const fs::path bundle = make_bundle(std::string(c.name) + ".app", c.icns);
    const Status registered = register_bundle(dirs_, bundle, "Site", "https://example.com/");
    ASSERT_TRUE(registered) << c.name << ": " << registered.error();
    EXPECT_TRUE(fs::exists(paths().entry)) << c.name;
    for (const fs::path& icon : paths().icons) EXPECT_FALSE(fs::exists(icon)) << c.name;
  }
}

TEST_F(Launcher, OnlyPicturesThatDecodeAreInstalled) {
  // Pictures whose header promises the size but whose data is damaged: only
  // the signature and header followed by zeros, a changed byte in the image
  // data (its checksum no longer matches), and the image data cut short.
  const std::string good_128 = rgba_png(128, 128);
  // The first 33 bytes are the 8-byte PNG signature and the 25-byte header chunk: 4 for the
  // length, 4 for the type, 13 for the data and 4 for the checksum. The zeros keep the original
  // size.
  const std::string header_and_zeros = good_128.substr(0, 33) + std::string(good_128.size() - 33, '\0');
  std::string changed_256 = rgba_png(256, 256);
  // Adding 8 steps over the four letters IDAT and four bytes of the data, so the chunk's length
  // and type stay intact. An XOR with a non-zero value is certain to change the byte.
  changed_256[changed_256.find("IDAT") + 8] ^= 0x55;
  std::string cut_512 = rgba_png(512, 512);
  cut_512.resize(cut_512.size() / 2);
  const std::string good_256 = rgba_png(256, 256) + "second";
  const fs::path bundle = make_bundle("Damaged.app", icns_bytes({{"ic07", header_and_zeros},
                                                                 {"ic13", changed_256},
                                                                 {"ic08", good_256},
                                                                 {"ic14", cut_512},
                                                                 {"ic09", cut_512}}));
  const Status registered = register_bundle(dirs_, bundle, "Site", "https://example.com/");
  ASSERT_TRUE(registered) << registered.error();
  EXPECT_TRUE(fs::exists(paths().entry));
  EXPECT_FALSE(fs::exists(paths().icons[0]));
  // A damaged picture is passed over for a later one of the same side.
  EXPECT_EQ(read_bytes(paths().icons[1]), good_256);
  EXPECT_FALSE(fs::exists(paths().icons[2]));
}

TEST_F(Launcher, IconsOfSizesTheBundleNoLongerHasAreRemoved) {
  const fs::path bundle = make_bundle("Site.app", icns_bytes(standard_elements()));
  // Puts all three sizes in place, so that the second registration, whose icon file holds just 128
  // pixels, has old 256 and 512 files to remove.
  ASSERT_TRUE(register_bundle(dirs_, bundle, "Site", "https://example.com/"));
  const std::string new_128 = rgba_png(128, 128) + "new";
  write_bytes(bundle / "Contents" / "Resources" / "icon.icns", icns_bytes({{"ic07", new_128}}));
  ASSERT_TRUE(register_bundle(dirs_, bundle, "Site", "https://example.com/"));
  EXPECT_EQ(read_bytes(paths().icons[0]), new_128);
  EXPECT_FALSE(fs::exists(paths().icons[1]));
  EXPECT_FALSE(fs::exists(paths().icons[2]));
}

TEST_F(Launcher, IsCurrentOnlyForWhatRegisterWouldWriteNow) {
  const fs::path bundle = make_bundle("Site.app", std::nullopt);
  const std::string name = "Site";
  const std::string url = "https://example.com/";
  EXPECT_FALSE(launcher_is_current(dirs_, bundle, name, url)) << "before registering";
  ASSERT_TRUE(register_bundle(dirs_, bundle, name, url));
  EXPECT_TRUE(launcher_is_current(dirs_, bundle, name, url));
  EXPECT_FALSE(launcher_is_current(dirs_, bundle, "Other", url)) << "renamed";
  EXPECT_FALSE(launcher_is_current(dirs_, bundle, name, "https://example.org/")) << "new address";

  const fs::path moved = scratch_.path() / "Applications" / "Site.app";
  fs::create_directories(moved.parent_path());
  fs::rename(bundle, moved);
  // The id is unchanged, so the entry is still found, but it names the old program and bundle
  // paths.
  EXPECT_FALSE(launcher_is_current(dirs_, moved, name, url)) << "moved";
  ASSERT_TRUE(register_bundle(dirs_, moved, name, url));
  EXPECT_TRUE(launcher_is_current(dirs_, moved, name, url)) << "registered again";

  // An entry edited by hand is rewritten: one line more is not current.
  const std::string text = read_bytes(paths().entry);
  write_bytes(paths().entry, text + "NoDisplay=true\n");
  EXPECT_FALSE(launcher_is_current(dirs_, moved, name, url)) << "edited";
  // Starts again from the unedited text, so the file differs from the current one by its missing
  // last byte alone.
  write_bytes(paths().entry, text.substr(0, text.size() - 1));
  EXPECT_FALSE(launcher_is_current(dirs_, moved, name, url)) << "cut short";
}

TEST_F(Launcher, FailuresAreReportedNotThrown) {
  const fs::path bundle = make_bundle("Site.app", icns_bytes(standard_elements()));
  // A regular file where a folder must go: refused even for root.
  write_bytes(scratch_.path() / "plain-file", "");
  const XdgDirs blocked{scratch_.path() / "plain-file" / "share", dirs_.cache_home};
  Status registered;
  EXPECT_NO_THROW(registered = register_bundle(blocked, bundle, "Site", "https://example.com/"));
  ASSERT_FALSE(registered);
  EXPECT_NE(registered.error().find("plain-file"), std::string::npos) << registered.error();
  EXPECT_NO_THROW(EXPECT_FALSE(launcher_is_current(blocked, bundle, "Site", "https://x/")));

  // The launcher file's own name taken by a folder.
  fs::create_directories(paths().entry);
  // The entry path is now a directory, which a file cannot replace; the failure must come back as
  // a Status.
  EXPECT_NO_THROW(registered = register_bundle(dirs_, bundle, "Site", "https://example.com/"));
  EXPECT_FALSE(registered);
  EXPECT_FALSE(launcher_is_current(dirs_, bundle, "Site", "https://example.com/"));

  EXPECT_FALSE(register_bundle(dirs_, "relative/Site.app", "Site", "https://example.com/"));
  EXPECT_FALSE(register_bundle(dirs_, bundle, "bad \xff name", "https://example.com/"));
}

}  // namespace
}  // namespace vellmark::desktop
