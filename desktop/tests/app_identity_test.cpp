/*
 * Tests the way from an Info.plist to the names an app gets on disk and on D-Bus: plist_string
 * finds the identifier, bundle_app_id falls back to the folder name, and data_folder_name and
 * dbus_app_id encode the result. Tables fix the exact output for chosen inputs. Further tests
 * check what must hold for difficult ids: the name is valid, it fits a file name, and no two ids
 * in the list share it. Both encoders are run over the same look_alikes list, and GLib's own
 * validator judges the application ids.
 */
#include "desktop/app_identity.hpp"
#include "desktop/plist_scan.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "desktop/desktop_entry.hpp"  // launcher_file_name
#include "png_fixture.hpp"
#include "scratch_dir.hpp"

namespace vellmark::desktop {
namespace {

namespace fs = std::filesystem;
using tools::testing::ScratchDir;
using tools::testing::write_bytes;

// The shape our builder writes, around one dictionary body.
std::string plist(std::string_view body) {
  // The body lands directly in the outer dictionary, so its keys are at the depth plist_string
  // searches. Each case built here also makes the scanner pass an XML declaration and a DOCTYPE
  // first.
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
             "<plist version=\"1.0\">\n<dict>\n") +
         std::string(body) + "\n</dict>\n</plist>\n";
}

// The nested case shows why depth matters: the inner dictionary is at depth two and the one in the
// array at depth three, so both keys are passed over and "outer" is found at depth one. The huge
// reference is refused at its seventh digit, when 9999999 exceeds 0x10ffff, long before 32 bits
// could wrap.
TEST(PlistString, FindsTheStringAfterTheKey) {
  const struct {
    const char* name;
    // The unclosed cases are written out by hand: plist() would add end tags after them, and the
    // scan would then fail on a wrong tag or not at all instead of at the end of the input.
    std::string xml;
    // The expected text for the numeric references is split before "A" because A is a hex digit
    // and would otherwise be read as part of the \x80 escape.
    std::optional<std::string> value;
  } cases[] = {
      {"ours",
       plist("  <key>CFBundleName</key>\n  <string>My Site</string>\n"
             "  <key>CFBundleIdentifier</key>\n  <string>com.vellmark.My Site</string>"),
       "com.vellmark.My Site"},
      {"no space between", plist("<key>CFBundleIdentifier</key><string>a.b</string>"), "a.b"},
      {"named references", plist("<key>CFBundleIdentifier</key><string>&amp;&lt;&gt;&quot;&apos;</string>"), "&<>\"'"},
      {"numeric references", plist("<key>CFBundleIdentifier</key><string>&#233;&#xE9;&#x1f600;&#65;</string>"),
       "\xc3\xa9\xc3\xa9\xf0\x9f\x98\x80"
       "A"},
      {"reference in the key", plist("<key>CFBundle&#73;dentifier</key><string>x</string>"), "x"},
      {"CDATA", plist("<key>CFBundleIdentifier</key><string>a<![CDATA[<&>]]>b</string>"), "a<&>b"},
      {"line ends read as line feeds", plist("<key>CFBundleIdentifier</key><string>a\r\nb\rc</string>"), "a\nb\nc"},
      {"empty element", plist("<key>CFBundleIdentifier</key><string/>"), ""},
      {"empty text", plist("<key>CFBundleIdentifier</key><string></string>"), ""},
      {"comment between", plist("<key>CFBundleIdentifier</key><!-- x --><string>a</string>"), "a"},
      {"key text as a value first",
       plist("<key>Other</key><string>CFBundleIdentifier</string>"
             "<key>CFBundleIdentifier</key><string>right</string>"),
       "right"},
      {"key in a nested dictionary first",
       plist("<key>Inner</key><dict><key>CFBundleIdentifier</key><string>inner</string></dict>"
             "<key>List</key><array><dict><key>CFBundleIdentifier</key><string>listed</string>"
             "</dict></array><key>CFBundleIdentifier</key><string>outer</string>"),
       "outer"},
      {"key in a comment",
       plist("<!-- <key>CFBundleIdentifier</key><string>no</string> -->"
             "<key>CFBundleIdentifier</key><string>yes</string>"),
       "yes"},
      {"'>' inside an attribute",
       "<plist version=\"1>0\"><dict><key>CFBundleIdentifier</key><string>a</string></dict>"
       "</plist>",
       "a"},
      {"missing", plist("<key>CFBundleName</key><string>x</string>"), std::nullopt},
      {"longer key only", plist("<key>CFBundleIdentifierX</key><string>x</string>"), std::nullopt},
      {"not a string", plist("<key>CFBundleIdentifier</key><integer>3</integer>"), std::nullopt},
      {"boolean", plist("<key>CFBundleIdentifier</key><true/>"), std::nullopt},
      {"text before the value", plist("<key>CFBundleIdentifier</key>x<string>a</string>"), std::nullopt},
      {"unknown reference", plist("<key>CFBundleIdentifier</key><string>&nbsp;</string>"), std::nullopt},
      {"reference to NUL", plist("<key>CFBundleIdentifier</key><string>&#0;</string>"), std::nullopt},
      {"reference past Unicode", plist("<key>CFBundleIdentifier</key><string>&#x110000;</string>"), std::nullopt},
      {"reference to a surrogate", plist("<key>CFBundleIdentifier</key><string>&#xD800;</string>"), std::nullopt},
      {"huge reference", plist("<key>CFBundleIdentifier</key><string>&#99999999999999999999;</string>"), std::nullopt},
      {"unclosed reference", "<dict><key>CFBundleIdentifier</key><string>&amp", std::nullopt},
      {"unclosed string", "<dict><key>CFBundleIdentifier</key><string>abc", std::nullopt},
      {"element inside", plist("<key>CFBundleIdentifier</key><string>a<b/>c</string>"), std::nullopt},
      {"wrong end tag", plist("<key>CFBundleIdentifier</key><string>a</key>"), std::nullopt},
      {"unclosed comment", "<dict><!-- <key>CFBundleIdentifier</key><string>a</string>", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plist_string(c.xml, "CFBundleIdentifier"), c.value) << c.name;
  }
}

class BundleAppId : public ::testing::Test {
 protected:
  // A bundle folder with the given Info.plist text, or none.
  fs::path bundle(const std::string& folder, std::optional<std::string> info) {
    fs::path path = scratch_.path() / folder;
    // Nothing is cleared here: a folder name used twice in one test would keep the Info.plist of
    // the first use, so each case has its own folder.
    fs::create_directories(path / "Contents");
    if (info) write_bytes(path / "Contents" / "Info.plist", *info);
    return path;
  }

  ScratchDir scratch_;
};

// An identifier that is missing, empty or malformed counts the same as no Info.plist. The folder
// named only ".app" leaves an empty id, which the encoders must still turn into usable names:
// "%empty" and "app.vellmark.Site._" in the tables below.
TEST_F(BundleAppId, TakesTheIdentifierOrFallsBackToTheFolderName) {
  const struct {
    const char* name;
    std::string folder;
    std::optional<std::string> info;
    std::string id;
  } cases[] = {
      {"identifier", "a.app", plist("<key>CFBundleIdentifier</key><string>com.vellmark.R&amp;D Site</string>"),
       "com.vellmark.R&D Site"},
      {"no Info.plist", "My Site.app", std::nullopt, "My Site"},
      {"no identifier", "b.app", plist("<key>CFBundleName</key><string>x</string>"), "b"},
      {"empty identifier", "c.app", plist("<key>CFBundleIdentifier</key><string/>"), "c"},
      {"malformed identifier", "d.app", plist("<key>CFBundleIdentifier</key><string>&x;"), "d"},
      {"not named .app", "Plain", std::nullopt, "Plain"},
      {"only \".app\"", ".app", std::nullopt, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(bundle_app_id(bundle(c.folder, c.info)), c.id) << c.name;
}

TEST_F(BundleAppId, FallsBackWhenInfoPlistIsAFolderOrThePathEndsInASlash) {
  const fs::path folder_plist = bundle("Odd.app", std::nullopt);
  // Something named Info.plist exists now, but it cannot be read as a file.
  fs::create_directories(folder_plist / "Contents" / "Info.plist");
  EXPECT_EQ(bundle_app_id(folder_plist), "Odd");
  const fs::path slashed = bundle("Slash.app", std::nullopt);
  // The last element of a std::filesystem path that ends in a slash is empty, so taking filename()
  // alone would lose the name.
  EXPECT_EQ(bundle_app_id(slashed.string() + "/"), "Slash");
}

// Names that must stay apart although they look alike after encoding.
const std::vector<std::string> look_alikes = {"",    "_",   "%",     "%empty", "%25empty", ".",        "..",     "...",
                                              "%2E", "/",   "%2F",   " ",      "20",       "_20",      "1",      "_31",
                                              "a.b", "a/b", "a_2Fb", "a..b",   "a._.b",    "a.",       "a._",    ".a",
                                              "_.a", "a b", "a_20b", "\t",     "\x7f",     "\xc3\xa9", "_C3_A9", "%09"};

// A byte that cannot stay becomes '%' and two hex digits, as '/' (0x2F) becomes "%2F". The '%'
// itself is escaped too, so the id "%2F" cannot meet the id "/", and "%empty" stays free for the
// empty id. Only a leading dot is escaped: that is enough to rule out "." and ".." as well as
// hidden folders.
TEST(DataFolderName, EscapesWhatCannotBeInOneFolderName) {
  const struct {
    std::string id;
    std::string name;
  } cases[] = {
      {"com.vellmark.My Site", "com.vellmark.My Site"},
      {"a/b", "a%2Fb"},
      {"50%", "50%25"},
      {".hidden", "%2Ehidden"},
      {".", "%2E"},
      {"..", "%2E."},
      {"", "%empty"},
      {"tab\there", "tab%09here"},
      {"line\nend", "line%0Aend"},
      {"\x7f", "%7F"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"a\\b", "a\\b"},
  };
  for (const auto& c : cases) EXPECT_EQ(data_folder_name(c.id), c.name) << c.id;
}

TEST(DataFolderName, IsAlwaysOneSafeDistinctName) {
  std::vector<std::string> ids = look_alikes;
  ids.emplace_back(300, 'a');
  // Differs from the id before it only after 300 equal bytes, more than a file name can hold, so
  // cutting alone would give both the same name.
  ids.push_back(std::string(300, 'a') + "b");
  ids.emplace_back(1000, '/');
  std::set<std::string> seen;
  for (const std::string& id : ids) {
    const std::string name = data_folder_name(id);
    EXPECT_TRUE(!name.empty() && name != "." && name != "..") << id;
    EXPECT_EQ(name.find('/'), std::string::npos) << id;
    EXPECT_LE(name.size(), 255u) << id;
    // insert answers false in `second` when the name is already there, which means an earlier id
    // gave it.
    EXPECT_TRUE(seen.insert(name).second) << "two ids share " << name;
  }
}

TEST(DataFolderName, ACutNameEndsOnAWholeCharacterAndAWholeEscape) {
  // The group catches the part of the name that was kept; "%h" and sixteen hex digits follow it.
  // As 'h' is no hex digit, this tail cannot be mistaken for an escaped byte.
  const std::regex cut_name("(.*)%h[0-9a-f]{16}");
  // A leading 'x' or two moves the cut to every position within a two-byte
  // character and a three-byte escape.
  for (const std::size_t lead : {0u, 1u, 2u}) {
    std::string accented(lead, 'x');
    for (int i = 0; i < 200; ++i) accented += "\xc3\xa9";
    std::smatch match;
    // Kept in a variable because `match` holds iterators into the string it was matched against.
    const std::string name = data_folder_name(accented);
    ASSERT_TRUE(std::regex_match(name, match, cut_name)) << name;
    // A character cut in half would leave 0xC3 directly before the '%', which is not valid UTF-8.
    EXPECT_TRUE(g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) << lead;

    // The 200 slashes would fit a file name as they are, but escaped they take 600 bytes, so this
    // also shows that the limit applies to the encoded length.
    const std::string slashes = std::string(lead, 'x') + std::string(200, '/');
    const std::string escaped = data_folder_name(slashes);
    ASSERT_TRUE(std::regex_match(escaped, match, cut_name)) << escaped;
    // A cut inside an escape would leave "%" or "%2" at the end, which this pattern does not
    // match.
    EXPECT_TRUE(std::regex_match(match[1].str(), std::regex("x*(%2F)*"))) << escaped;
  }
}

// Here '_' starts an escape, so it is escaped itself: "my_site" gives "my_5Fsite". Each byte is
// encoded on its own, which makes two escapes of the two-byte é. A digit is escaped only at the
// start of an element, where an application id may not have one: "1password" gives "_31password"
// but "a1" stays. An empty element becomes a lone "_". An id without a dot gets the
// "app.vellmark.Site." prefix, since an application id needs at least two elements.
TEST(DbusAppId, EncodesEveryElementIntoAValidApplicationId) {
  const struct {
    std::string id;
    std::string dbus;
  } cases[] = {
      {"com.vellmark.MySite", "com.vellmark.MySite"},
      {"com.vellmark.My Site", "com.vellmark.My_20Site"},
      {"com.vellmark.my_site", "com.vellmark.my_5Fsite"},
      {"com.vellmark.R&D", "com.vellmark.R_26D"},
      {"org.caf\xc3\xa9", "org.caf_C3_A9"},
      {"com.1password", "com._31password"},
      {"com.a1", "com.a1"},
      {"a-b.c-", "a-b.c-"},
      {"a..b", "a._.b"},
      {".a", "_.a"},
      {"a.", "a._"},
      {"single", "app.vellmark.Site.single"},
      {"My Site", "app.vellmark.Site.My_20Site"},
      {"", "app.vellmark.Site._"},
      {"7", "app.vellmark.Site._37"},
  };
  for (const auto& c : cases) {
    const std::string dbus = dbus_app_id(c.id);
    EXPECT_EQ(dbus, c.dbus) << c.id;
    EXPECT_TRUE(g_application_id_is_valid(dbus.c_str())) << dbus;
  }
}

TEST(DbusAppId, LookAlikesStayApartAndValid) {
  std::set<std::string> seen;
  for (const std::string& element : look_alikes) {
    // The prefix puts a dot in every id, so the look-alikes are told apart by their encoding
    // alone. The empty one becomes "_" and "_" becomes "_5F"; "a/b" becomes "a_2Fb" and "a_2Fb"
    // becomes "a_5F2Fb".
    const std::string dbus = dbus_app_id("com.example." + element);
    EXPECT_TRUE(g_application_id_is_valid(dbus.c_str())) << dbus;
    EXPECT_TRUE(seen.insert(dbus).second) << "two ids share " << dbus;
  }
}

TEST(DbusAppId, LongIdsAreCutToAValidFileBaseNameAndStayApart) {
  const std::string escaped(100, ' ');  // triples in length
  // The pairs differ only in their last byte, far behind the cut, so the shortened id has to
  // depend on the whole input. The 300 dots stand for 301 empty elements, which encode to 601
  // bytes.
  const std::vector<std::string> ids = {
      "com.example." + std::string(300, 'a'),
      "com.example." + std::string(299, 'a') + "b",
      std::string(300, 'a') + ".b",                          // the cut leaves one element
      std::string(228, 'a') + ".b" + std::string(100, 'c'),  // cut right after the dot
      std::string(229, 'a') + "." + std::string(100, 'c'),
      "com." + escaped + ".x",
      "com." + escaped + ".y",
      std::string(300, '.'),
  };
  std::set<std::string> seen;
  for (const std::string& id : ids) {
    const std::string dbus = dbus_app_id(id);
    EXPECT_TRUE(g_application_id_is_valid(dbus.c_str())) << dbus;
    // The file name is the tighter limit: ".desktop" takes eight of the 255 bytes and leaves 247
    // for the id.
    EXPECT_LE(launcher_file_name(dbus).size(), 255u) << dbus;
    EXPECT_TRUE(seen.insert(dbus).second) << "two ids share " << dbus;
  }
  // At the edge: exactly as long as allowed is kept whole.
  const std::string edge = "com." + std::string(243, 'a');
  // "com." and 243 letters make 247 bytes, which with ".desktop" fill the 255 exactly. One more
  // letter makes 256, so the next line expects a changed id.
  EXPECT_EQ(dbus_app_id(edge), edge);
  EXPECT_NE(dbus_app_id(edge + "a"), edge + "a");
}

}  // namespace
}  // namespace vellmark::desktop
