#include "shell/open_address.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kRule = R"(^(https?://\w+).+)";
const std::string kFailed = "shell error: failed to open: ";

struct RuleCase {
  std::string pattern;
  std::string address;
  bool allowed;
};

// \w stands for every Unicode word character wherever it appears, and the
// other parts of a pattern keep their meaning.
TEST(LinkOpenerRule, WordCharactersAreUnicodeWordCharacters) {
  const std::vector<RuleCase> cases = {
      {R"(^\w\w$)", "ab", true},
      {R"(^\w\w$)", "e\u0301", true},       // combining acute accent
      {R"(^\w\w$)", "a\u203f", true},       // undertie, connector punctuation
      {R"(^\w\w$)", "a\u200d", true},       // zero width joiner
      {R"(^\w\w$)", "\u0436\u0663", true},  // Cyrillic letter, Arabic-Indic digit
      {R"(^\w\w$)", "\u2163_", true},       // Roman numeral four (a letter number)
      {R"(^\w\w$)", "a\u00b2", false},      // superscript two is no digit
      {R"(^\w\w$)", "a-", false},
      {R"(^\w\w$)", "a ", false},
      {R"(^[\w.]+$)", "\u00e9.\u00fc", true},  // inside a class
      {R"(^[\w.]+$)", "a b", false},
      {R"(^[]\w]+$)", "]\u00e9", true},  // a leading ']' is a member
      {R"(^[[:digit:]\w]+$)", "1\u00e9", true},
      {R"(^\\w$)", "\\w", true},  // an escaped backslash, then a plain w
      {R"(^\\w$)", "a", false},
      {R"(^a.b$)", "a\rb", true},  // only the line feed ends a line
      {R"(^a.b$)", "a\nb", false},
      {R"(^\w+$)", "\xff\xfe", false},  // not UTF-8
      // Where \w is no escape, nothing is rewritten (found by fuzzing: the
      // quoted text became a class).
      {R"(\Q\w\w\w\w\w)", R"(\Q\w\w\\w\w\w\w\w\w)", true},
      {R"(^\Q\w\E$)", "\\w", true},
      {R"(^\Q\w\E$)", "a", false},
      {R"(^\Q[\E\w]$)", "[a]", true},      // a quoted '[' opens no class
      {R"(^[\Q]\E\w]+$)", "]a", true},     // nor does a quoted ']' close one
      {R"(^\c[\w$)", "\x1b\u00e9", true},  // \c[ is ESC, not a class
      {R"(^(?#[)\w$)", "\u00e9", true},    // a comment
      {R"(^(?C'[')\w$)", "\u00e9", true},  // a callout's text
  };
  for (const RuleCase& c : cases) {
    auto opener = shell::LinkOpener::compile(c.pattern, "/bin/true");
    ASSERT_TRUE(opener) << c.pattern << ": " << opener.error();
    EXPECT_EQ(opener->allows(c.address), c.allowed) << c.pattern << " on " << c.address;
  }
}

TEST(LinkOpenerRule, BrokenPatternIsAnError) {
  auto opener = shell::LinkOpener::compile("^(https?://", "/bin/true");
  ASSERT_FALSE(opener);
  EXPECT_NE(opener.error().find("^(https?://"), std::string::npos) << opener.error();
}

class LinkOpenerLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vm-open-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    record_ = dir_ / "record";
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path script(const std::string& name, const std::string& body, bool executable = true) {
    fs::path path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }

  // Writes how it was called to the record file: the argument count, each
  // argument, and where standard input, output and error lead.
  fs::path recording_opener(const std::string& name = "opener") {
    return script(name,
                  "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                  "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; echo \"$fds\"; } > '" +
                      record_.string() + "'");
  }

  std::vector<std::string> recorded() const {
    std::ifstream in(record_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path dir_;
  fs::path record_;
};

TEST_F(LinkOpenerLaunch, PassesTheAddressAsTheOnlyArgumentWithoutAShell) {
  auto opener = shell::LinkOpener::compile(kRule, recording_opener().string());
  ASSERT_TRUE(opener) << opener.error();
  const std::string address = "https://example.org/a b;$(touch x)'\"*";
  shell::Status status = opener->open(address);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(recorded(), (std::vector<std::string>{"1", address, "/dev/null", "/dev/null", "/dev/null"}));
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

// A descriptor this process holds without close-on-exec (as a library might)
// does not reach the opener, nor the browser it hands the address to.
TEST_F(LinkOpenerLaunch, OpenerGetsNoOtherDescriptor) {
  const int inherited = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inherited, 3);
  const std::string fd = std::to_string(inherited);
  auto opener = shell::LinkOpener::compile(
      kRule, script("probe", "[ -e /proc/$$/fd/" + fd + " ] && echo open > '" + record_.string() +
                                 "' || echo closed > '" + record_.string() + "'")
                 .string());
  ASSERT_TRUE(opener) << opener.error();
  shell::Status status = opener->open("https://example.org");
  ::close(inherited);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(recorded(), std::vector<std::string>{"closed"});
}

TEST_F(LinkOpenerLaunch, RefusedAddressNeverStartsTheOpener) {
  auto opener = shell::LinkOpener::compile(kRule, recording_opener().string());
  ASSERT_TRUE(opener) << opener.error();
  shell::Status status = opener->open("ftp://example.org");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), kFailed +
                                "Scoped command argument at position 0 was found, but failed regex validation "
                                R"(^(https?://\w+).+)");
  EXPECT_FALSE(fs::exists(record_));

  // The rule accepts what follows a NUL, but the opener would only get the
  // text before it: nothing is started.
  status = opener->open(std::string("https://a\0b", 11));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), kFailed + "Scoped shell IO error: nul byte found in provided data");
  EXPECT_FALSE(fs::exists(record_));
}

TEST_F(LinkOpenerLaunch, OpenerNameWithoutSlashIsLookedUpInPath) {
  recording_opener("vm-test-opener");
  const char* path = std::getenv("PATH");
  const std::string old_path = path ? path : "";
  setenv("PATH", (dir_.string() + ":" + old_path).c_str(), 1);
  auto opener = shell::LinkOpener::compile(kRule, "vm-test-opener");
  shell::Status status = opener ? opener->open("http://localhost") : shell::Status(shell::Error{opener.error()});
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(recorded().at(1), "http://localhost");
}

TEST_F(LinkOpenerLaunch, FailuresOfTheOpenerCarryTheirDescription) {
  struct Case {
    std::string opener;
    std::string error;
  };
  const std::vector<Case> cases = {
      {script("exit3", "exit 3").string(), kFailed + "Scoped shell IO error: Launcher failed with exit status: 3"},
      {script("killed", "kill -9 $$").string(), kFailed + "Scoped shell IO error: Launcher failed with signal: 9"},
      {(dir_ / "missing").string(), kFailed + "Scoped shell IO error: No such file or directory"},
      {"vm-no-such-opener-anywhere", kFailed + "Scoped shell IO error: No such file or directory"},
      {script("plain", "exit 0", false).string(), kFailed + "Scoped shell IO error: Permission denied"},
  };
  for (const Case& c : cases) {
    auto opener = shell::LinkOpener::compile(kRule, c.opener);
    ASSERT_TRUE(opener) << opener.error();
    shell::Status status = opener->open("https://example.org");
    ASSERT_FALSE(status) << c.opener;
    EXPECT_EQ(status.error(), c.error) << c.opener;
  }
}

}  // namespace
