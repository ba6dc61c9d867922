/*
 * Checks where the login entry goes and how it is written, recognised and removed. The folder
 * lookup is tested with plain values rather than the real environment, and the file tests run
 * inside a scratch directory. There the calls follow the life of one entry: absent, written,
 * current, and in one test removed again. The functions take the raw app id, while the file on
 * disk is named after dbus_app_id of it, so the tests convert the id themselves before they look
 * at the path.
 */
#include "desktop/autostart.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include "common/glib_owner.hpp"
#include "desktop/app_identity.hpp"
#include "png_fixture.hpp"
#include "scratch_dir.hpp"
#include "tool_run.hpp"

namespace vellmark::desktop {
namespace {

namespace fs = std::filesystem;
using tools::testing::read_bytes;
using tools::testing::run_tool;
using tools::testing::ScratchDir;
using tools::testing::write_bytes;

// The config value wins when it is absolute, even with no home. Otherwise the home decides, so
// "conf" with "/home/ann" gives "/home/ann/.config/autostart". With neither usable there is no
// folder at all.
TEST(Autostart, TheFolderFollowsTheBaseDirectoryRules) {
  const struct {
    const char* home;
    const char* config_home;
    std::optional<fs::path> folder;
  } cases[] = {
      {"/home/ann", nullptr, "/home/ann/.config/autostart"},
      {"/home/ann", "/home/ann/conf", "/home/ann/conf/autostart"},
      {"/home/ann", "conf", "/home/ann/.config/autostart"},  // a relative value does not count
      {"/home/ann", "", "/home/ann/.config/autostart"},
      {nullptr, "/conf", "/conf/autostart"},
      {"relative", nullptr, std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(autostart_folder(c.home, c.config_home), c.folder)
        << (c.home ? c.home : "(unset)") << " " << (c.config_home ? c.config_home : "(unset)");
  }
}

TEST(Autostart, TheEntryStartsTheBundlesRuntimeAtLoginAndGoesWhenRemoved) {
  const ScratchDir scratch;
  // Neither "config" nor "autostart" exists yet, so the write further down also has to create the
  // missing parents.
  const fs::path folder = scratch.path() / "config" / "autostart";
  const fs::path bundle = scratch.path() / "My Site.app";
  const fs::path program = bundle / "Contents" / "MacOS" / "VellmarkApp";
  fs::create_directories(program.parent_path());
  write_bytes(program, "#!/bin/sh\n");
  // GLib returns no app info for an entry whose program is missing or not executable, so this must
  // come before the entry is read back.
  fs::permissions(program, fs::perms::owner_all);
  const std::string app_id = "com.vellmark.My Site";

  EXPECT_FALSE(has_autostart_entry(folder, app_id));
  ASSERT_TRUE(write_autostart_entry(folder, bundle, app_id, "My Site", "https://example.com/"));
  const fs::path entry = autostart_path(folder, dbus_app_id(app_id));
  // The space in the id is byte 0x20 and becomes "_20", in the file name as well as in the window
  // class below.
  EXPECT_EQ(entry, folder / "com.vellmark.My_20Site.desktop");
  EXPECT_TRUE(has_autostart_entry(folder, app_id));

  // Read as the session reads it: the runtime with the login argument.
  GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(entry.c_str()));
  ASSERT_TRUE(info);
  EXPECT_STREQ(g_app_info_get_commandline(G_APP_INFO(info.get())),
               ("\"" + program.string() + "\" \"--at-login\"").c_str());
  EXPECT_STREQ(g_desktop_app_info_get_startup_wm_class(info.get()), "com.vellmark.My_20Site");
  // Not one of our launchers: the command's listing must not find it.
  EXPECT_EQ(read_bytes(entry).find("X-Vellmark"), std::string::npos);

  const std::string validator = DESKTOP_FILE_VALIDATE_PATH;
  // Without a validator just this check is skipped; the rest of the test still runs.
  if (!validator.empty()) {
    const auto result = run_tool(validator, {entry.string()});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output + result.standard_error, "");
  }

  EXPECT_TRUE(autostart_is_current(folder, bundle, app_id, "My Site", "https://example.com/"));
  // Currency covers the content, not mere presence: another bundle path or another name makes the
  // same file stale.
  EXPECT_FALSE(autostart_is_current(folder, scratch.path() / "Moved.app", app_id, "My Site", "https://example.com/"));
  EXPECT_FALSE(autostart_is_current(folder, bundle, app_id, "Renamed", "https://example.com/"));

  ASSERT_TRUE(remove_autostart_entry(folder, app_id));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(has_autostart_entry(folder, app_id));
  EXPECT_TRUE(remove_autostart_entry(folder, app_id));  // nothing to remove is no failure
  EXPECT_FALSE(autostart_is_current(folder, bundle, app_id, "My Site", "https://example.com/"));
}

// Opening the existing path for writing would follow the link and overwrite the user's document,
// so the link itself has to go.
TEST(Autostart, AnEntryThatIsALinkIsReplacedNotWrittenThrough) {
  const ScratchDir scratch;
  const fs::path folder = scratch.path() / "autostart";
  fs::create_directories(folder);
  const fs::path document = scratch.path() / "document.txt";
  write_bytes(document, "the user's own");
  const std::string app_id = "com.vellmark.Site";
  fs::create_symlink(document, autostart_path(folder, dbus_app_id(app_id)));

  EXPECT_FALSE(autostart_is_current(folder, "/opt/Site.app", app_id, "Site", "https://example.com/"));
  ASSERT_TRUE(write_autostart_entry(folder, "/opt/Site.app", app_id, "Site", "https://example.com/"));
  EXPECT_EQ(read_bytes(document), "the user's own");
  EXPECT_FALSE(fs::is_symlink(autostart_path(folder, dbus_app_id(app_id))));
  EXPECT_TRUE(autostart_is_current(folder, "/opt/Site.app", app_id, "Site", "https://example.com/"));
  EXPECT_FALSE(write_autostart_entry(folder, "relative/Site.app", app_id, "Site", "https://example.com/"));
}

}  // namespace
}  // namespace vellmark::desktop
