/*
 * Runs the plist and config stages on templates written under a temporary resource folder and
 * checks the filled files in the bundle, byte for byte or through read_config. SetUp creates only
 * the bundle's folders, so a test puts its template in place before it calls a stage. The failure
 * tests also capture stderr, because a stage hands its message back in its Status.
 */
#include "template_stage.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

#include "config_reading.hpp"
#include "test_support.hpp"

namespace vellmark::builder {
namespace {

using namespace vellmark::builder::testing;

// Passed to the config stage as the text to replace, so a template must hold exactly this text for
// its address to change.
constexpr const char* address_placeholder = "https://placeholder.example";

// The helpers are public because the arrange functions call them through a TemplateStageTest
// reference, which a test class derived from this one could not do with protected members.
class TemplateStageTest : public ::testing::Test {
 public:
  void SetUp() override { fs::create_directories(bundle() / "Contents" / "Resources"); }
  BundlePaths paths() const { return {bundle(), bundle() / "Contents" / "Resources" / "icon.iconset", bundle()}; }
  fs::path bundle() const { return root.path() / "Downloads" / "My Site.app"; }
  fs::path resources() const { return root.path() / "resources"; }
  fs::path plist() const { return bundle() / "Contents" / "Info.plist"; }
  fs::path config() const { return bundle() / "Contents" / "Resources" / "config.json"; }
  void put_plist_template(const std::string& text, unsigned mode = 0644) {
    write_file(resources() / "assets" / "Info.plist.template", text, mode);
  }
  void put_config_template(const std::string& text, unsigned mode = 0644) {
    write_file(resources() / "assets" / "config.json", text, mode);
  }
  Status config_stage(const std::string& url) {
    return run_config_stage(paths(), "My Site", url, address_placeholder, resources());
  }

  TempFolder root;
};

TEST_F(TemplateStageTest, PlistGetsTheNameEverywhereAndKeepsEveryOtherByte) {
  // Only the exact spelling may change, also inside com.x.InputDisplayName. The CRLF, the tab, the
  // lowercase word and the two-byte letter are there to show that nothing else is touched.
  put_plist_template(
      "<a>InputDisplayName</a>\r\n\t<b>com.x.InputDisplayName</b>\n<c>InputDisplayName</c>"
      "<d>inputdisplayname \xC3\xA9</d>",
      0640);
  ASSERT_TRUE(run_plist_stage(paths(), "My Site", resources()));
  EXPECT_EQ(read_file(plist()),
            "<a>My Site</a>\r\n\t<b>com.x.My Site</b>\n<c>My Site</c>"
            "<d>inputdisplayname \xC3\xA9</d>");
  // 0640 differs from the 0644 that write_file uses by default, so a match shows the mode came
  // from the template.
  EXPECT_EQ(file_mode(plist()), 0640u);
}

TEST_F(TemplateStageTest, ConfigReadsBackAsTheExactNameAndAddress) {
  const std::string template_text =
      std::string("{\n  \"url\": \"") + address_placeholder + "\",\n  \"title\": \"Tessel Marquand\"\n}\n";
  put_config_template(template_text);
  // Quotes, backslashes and control characters would break the JSON if inserted raw. For example,
  // "quoted" has to stand in the file as \"quoted\" for the reader to give back the same address.
  const std::string addresses[] = {
      "https://example.com/",
      "https://example.com/?q=\"quoted\"",
      "https://example.com/a\\b\\\\c",
      "https://example.com/\"\\\"\\",
      "https://example.com/tab\there\nline",
      "https://example.com/Tessel Marquand",  // the name placeholder is not searched in the address
  };
  for (const auto& address : addresses) {
    // From the second address on, config.json already exists, so the stage also has to replace an
    // earlier result.
    ASSERT_TRUE(config_stage(address)) << address;
    const auto record = read_config(config());
    ASSERT_TRUE(record.has_value()) << address << "\n" << read_file(config());
    EXPECT_EQ(record->url, address);
    EXPECT_EQ(record->title, "My Site");
  }
}

TEST_F(TemplateStageTest, ConfigWithoutAddressPlaceholderKeepsItsOwnAddress) {
  put_config_template("{\"title\": \"Tessel Marquand\", \"url\": \"https://own.example\"}");
  // The template does not contain the placeholder, so no address is replaced. That is no error:
  // the stage succeeds and still fills in the title.
  ASSERT_TRUE(config_stage("https://user.example"));
  EXPECT_EQ(read_file(config()), "{\"title\": \"My Site\", \"url\": \"https://own.example\"}");
}

TEST_F(TemplateStageTest, ConfigFromTheShippedTemplate) {
  // The shipped template's address placeholder is the maker's web address.
  const std::string shipped = read_file(VM_CONFIG_TEMPLATE);
  // The placeholder is taken from the template itself, so the test does not depend on which
  // address is shipped.
  const auto parsed = nlohmann::json::parse(shipped);
  put_config_template(shipped);
  ASSERT_TRUE(run_config_stage(paths(), "My Site", "https://user.example/x", parsed.at("url"), resources()));
  const auto record = read_config(config());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->url, "https://user.example/x");
  EXPECT_EQ(record->title, "My Site");
  // Pins the shipped title to the name placeholder that the other config templates here use.
  EXPECT_EQ(parsed.at("title"), "Tessel Marquand");
}

// One way to spoil the template. arrange runs just before the stage, and one that does nothing
// leaves the template missing.
struct FailureCase {
  const char* label;
  std::function<void(TemplateStageTest&)> arrange;
};

// A stage that fails leaves nothing under the target's name.
TEST_F(TemplateStageTest, FailingTemplatesFailTheStageSilently) {
  const FailureCase cases[] = {
      {"missing template", [](TemplateStageTest&) {}},
      {"template not valid UTF-8", [](TemplateStageTest& t) { t.put_plist_template("<a>InputDisplayName \xFF</a>"); }},
      {"template is a folder",
       [](TemplateStageTest& t) { fs::create_directories(t.resources() / "assets" / "Info.plist.template"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Removing the old template and any old Info.plist lets the checks below judge this case
    // alone.
    fs::remove_all(resources());
    fs::remove(plist());
    c.arrange(*this);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(run_plist_stage(paths(), "My Site", resources()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(plist()));
  }
}

TEST_F(TemplateStageTest, TheFilledFileKeepsTheTemplatesMode) {
  // 0444 forbids writing, so a stage that set the mode first and then reopened the file to fill it
  // would fail for an ordinary user.
  put_plist_template("<a>InputDisplayName</a>", 0444);
  ASSERT_TRUE(run_plist_stage(paths(), "My Site", resources()));
  EXPECT_EQ(read_file(plist()), "<a>My Site</a>");
  // The mask covers the special bits as well, so the target may gain neither a write bit nor one
  // of those.
  EXPECT_EQ(fs::status(plist()).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// The stage answers its message and prints nothing: the front end that ran
// the Create prints it, once.
TEST_F(TemplateStageTest, UnknownResourceFolderAnswersTheStageMessage) {
  // The stage is held as a function so that it runs inside the loop, after the capture of stderr
  // has begun.
  struct Case {
    const char* expected;
    std::function<Status()> stage;
  };
  const Case cases[] = {
      {"failed to resolve info.plist file\n", [this] { return run_plist_stage(paths(), "My Site", std::nullopt); }},
      {"failed to resolve config.json file\n",
       [this] { return run_config_stage(paths(), "My Site", "https://a.example", address_placeholder, std::nullopt); }},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    const Status stage = c.stage();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Stops here on a success, since error() may be read only from a failed Status.
    ASSERT_FALSE(stage);
    // The expected texts end in a line feed and the Status message does not, so one is added
    // before comparing.
    EXPECT_EQ(stage.error() + "\n", c.expected);
  }
  // Both stages have to give up before they create their target.
  EXPECT_FALSE(fs::exists(plist()));
  EXPECT_FALSE(fs::exists(config()));
}

}  // namespace
}  // namespace vellmark::builder
