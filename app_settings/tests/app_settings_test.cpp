#include "app_settings/app_settings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vellmark::app_settings {
namespace {

TEST(AppSettings, EachSettingTakesItsValuesAndShowsThemBack) {
  const struct {
    const char* key;
    const char* value;
    const char* shown;  // what setting_text gives after it
  } cases[] = {
      {"background", "on", "on"},
      {"background", "off", "off"},
      {"start-at-login", "on", "on"},
      {"user-agent", "Mozilla/5.0 (X11; Linux x86_64) Firefox/128.0", "Mozilla/5.0 (X11; Linux x86_64) Firefox/128.0"},
      {"user-agent", "default", "default"},
      {"style-sheet", "/home/ann/dark.css", "/home/ann/dark.css"},
      {"style-sheet", "none", "none"},
      {"script", "/home/ann/tweaks.js", "/home/ann/tweaks.js"},
      {"proxy", "system", "system"},
      {"proxy", "none", "none"},
      {"proxy", "http://127.0.0.1:3128", "http://127.0.0.1:3128"},
      {"proxy", "socks5://proxy.example:1080/", "socks5://proxy.example:1080"},
      {"proxy", "https://[::1]:8443", "https://[::1]:8443"},
      {"proxy", "http://proxy.example", "http://proxy.example"},
      {"appearance", "dark", "dark"},
      {"appearance", "light", "light"},
      {"appearance", "system", "system"},
      {"zoom", "1.25", "1.25"},
      {"zoom", "0.3", "0.3"},
      {"zoom", "3", "3"},
  };
  for (const auto& c : cases) {
    const Result<AppSettings> changed = with_setting(AppSettings{}, c.key, c.value);
    ASSERT_TRUE(changed) << c.key << " " << c.value << ": " << changed.error();
    EXPECT_EQ(setting_text(*changed, c.key), c.shown) << c.key << " " << c.value;
    // Only the named setting moved.
    for (std::string_view other : setting_keys) {
      if (other == c.key) continue;
      EXPECT_EQ(setting_text(*changed, other), setting_text(AppSettings{}, other)) << other;
    }
  }
}

TEST(AppSettings, ValuesAKeyDoesNotTakeAreRefusedSayingWhy) {
  const struct {
    const char* key;
    std::string value;
    const char* error;
  } cases[] = {
      {"colour", "blue",
       "there is no setting \"colour\"; the settings are background, start-at-login, user-agent, "
       "style-sheet, script, proxy, appearance, zoom"},
      {"background", "yes", "background takes on or off, not \"yes\""},
      {"start-at-login", "", "start-at-login takes on or off, not \"\""},
      {"user-agent", "", "user-agent takes default or one line of printable text"},
      {"user-agent", "two\nlines", "user-agent takes default or one line of printable text"},
      {"user-agent", "bad \xff byte", "user-agent takes default or one line of printable text"},
      {"user-agent", std::string(513, 'a'), "the user agent is longer than 512 bytes"},
      {"style-sheet", "dark.css", "style-sheet takes none or the path of a file of yours, not \"dark.css\""},
      {"script", "", "script takes none or the path of a file of yours, not \"\""},
      {"proxy", "127.0.0.1:3128",
       "proxy takes system, none or an address such as http://127.0.0.1:3128, not \"127.0.0.1:3128\""},
      {"proxy", "ftp://proxy:21",
       "proxy takes system, none or an address such as http://127.0.0.1:3128, not "
       "\"ftp://proxy:21\""},
      {"proxy", "http://proxy:0",
       "proxy takes system, none or an address such as http://127.0.0.1:3128, not "
       "\"http://proxy:0\""},
      {"proxy", "http://proxy:70000",
       "proxy takes system, none or an address such as http://127.0.0.1:3128, not "
       "\"http://proxy:70000\""},
      {"proxy", "http://proxy/path",
       "proxy takes system, none or an address such as http://127.0.0.1:3128, not "
       "\"http://proxy/path\""},
      {"proxy", "http://", "proxy takes system, none or an address such as http://127.0.0.1:3128, not \"http://\""},
      {"proxy", "http://ann:secret@proxy:3128",
       "a proxy address with a user name or password is not kept, as it would be stored in the clear"},
      {"appearance", "sepia", "appearance takes system, light or dark, not \"sepia\""},
      {"zoom", "0.2", "zoom takes a number from 0.3 to 3, not \"0.2\""},
      {"zoom", "150%", "zoom takes a number from 0.3 to 3, not \"150%\""},
      {"zoom", "nan", "zoom takes a number from 0.3 to 3, not \"nan\""},
  };
  for (const auto& c : cases) {
    const Result<AppSettings> changed = with_setting(AppSettings{}, c.key, c.value);
    ASSERT_FALSE(changed) << c.key << " " << c.value;
    EXPECT_EQ(changed.error(), c.error) << c.key;
  }
}

TEST(AppSettings, TheFileGivesWhatItCanAndLeavesTheRestAtTheirDefaults) {
  AppSettings kept;
  kept.background = true;
  kept.user_agent = "Agent/1";
  kept.style_sheet = "/home/ann/dark.css";
  kept.proxy = {ProxyKind::address, "http://127.0.0.1:3128"};
  kept.appearance = Appearance::dark;
  // Written and read back, everything but the zoom (kept with the window).
  kept.zoom = 1.5;
  AppSettings expected = kept;
  expected.zoom = 1.0;
  EXPECT_EQ(settings_from_entries(entries_of(kept)), expected);

  // A later version's keys and values, and a damaged value, cost only themselves.
  const Entries mixed{{"background", "on"},      {"appearance", "sepia"}, {"window-blur", "on"},
                      {"proxy", "http://u:p@h"}, {"zoom", "2"},           {"user-agent", "Agent/2"}};
  AppSettings read = settings_from_entries(mixed);
  EXPECT_TRUE(read.background);
  EXPECT_EQ(read.appearance, Appearance::system);
  EXPECT_EQ(read.proxy, Proxy{});
  EXPECT_EQ(read.zoom, 1.0);
  EXPECT_EQ(read.user_agent, "Agent/2");
}

TEST(AppSettings, TheJsonObjectHasExactlyTheKeys) {
  AppSettings settings;
  settings.start_at_login = true;
  settings.script = "/home/ann/t\xe9.js";  // not UTF-8: still one object
  settings.zoom = 1.25;
  const auto object = nlohmann::ordered_json::parse(settings_json(settings));
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  EXPECT_EQ(keys, std::vector<std::string>(setting_keys.begin(), setting_keys.end()));
  EXPECT_EQ(object["background"], false);
  EXPECT_EQ(object["start-at-login"], true);
  EXPECT_EQ(object["user-agent"], "default");
  EXPECT_EQ(object["style-sheet"], "none");
  EXPECT_EQ(object["proxy"], "system");
  EXPECT_EQ(object["zoom"], 1.25);
  EXPECT_TRUE(object["script"].is_string());
}

}  // namespace
}  // namespace vellmark::app_settings
