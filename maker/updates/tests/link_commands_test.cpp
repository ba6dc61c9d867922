/*
 * Checks which addresses the link rule lets through and how the two commands behave around a real
 * opener process. The fixture writes small shell scripts into a temporary folder and uses them as
 * openers: one records its arguments, one exits with 3, one waits for a file. Tests then look at
 * the record file, the error stream and the lock.
 */
#include "maker/updates/link_commands.hpp"
#include "common/link_rule.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using vellmark::GuardedText;
using vellmark::link_rule;
using vellmark::updates::download_update;
using vellmark::updates::open_web_link;
using vellmark::updates::testing::TempFolder;

const std::string kRule(link_rule);
// Built from `kRule`, so it must stay below it: objects at namespace scope in one file are
// initialised in order.
const std::string kRefused =
    "shell error: failed to open: Scoped command argument at position 0 was found, but failed regex validation " +
    kRule;

// Throws the error text, so a test stops there instead of going on without an opener.
shell::LinkOpener compile(const std::string& opener_path) {
  auto opener = shell::LinkOpener::compile(kRule, opener_path);
  if (!opener) throw std::runtime_error(opener.error());
  return std::move(*opener);
}

TEST(LinkRule, Verdicts) {
  // Pins the length of the rule, so an edit that adds or drops a character stops the test before
  // the verdicts.
  ASSERT_EQ(link_rule.size(), 42u);
  struct Case {
    std::string address;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"https://vellmark.app", true},
      {"http://example.org/download?v=1", true},
      {"mailto:someone@example.org", true},
      {"tel:0123456789", true},
      // One character after the prefix is not enough; two are.
      {"https://a", false},
      {"https://ab", true},
      {"http://a", false},
      {"mailto:a", false},
      {"tel:1", false},
      {"tel:12", true},
      // The scheme in lower case exactly.
      {"HTTPS://example.org", false},
      {"Https://example.org", false},
      {"MAILTO:someone", false},
      {"ftp://example.org", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      // What may follow the prefix.
      {"https://-example.org", false},
      {"https://.example.org", false},
      {"tel:+4912345", false},
      {"https://_x", true},
      {"https://\u00e9xample.org", true},
      {"https://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444", true},
      {"https://\u4f8b\u3048.jp", true},
      {"https://\u0661\u0662", true},  // Arabic-Indic digits
      {"https://\u0301ab", true},      // a combining mark right after the prefix
      {"https://a\u203fb", true},      // connector punctuation
      // After the word characters anything but a line feed, then nothing is examined.
      {"https://a b", true},
      {"https://a\n", false},
      {"https://a\nb", false},
      {"https://ab\n", true},
      {"https://a\rb", true},
      {"https://a", false},
      {"https://", false},
      {"https:/ab", false},
      {" https://ab", false},
      {"", false},
  };
  // Only `allows` is asked below; the path is needed just to build the opener.
  const shell::LinkOpener opener = compile("/bin/true");
  for (const Case& c : cases) {
    EXPECT_EQ(opener.allows(c.address), c.allowed) << '"' << c.address << '"';
  }
}

class LinkCommands : public ::testing::Test {
 protected:
  fs::path script(const std::string& name, const std::string& body) {
    fs::path path = folder_ / name;
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before anything runs it.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }
  // Writes its arguments, one a line, to the record file.
  fs::path recording_opener() {
    // The redirection creates the record file even when there are no arguments, so the file's
    // existence alone shows that the opener ran.
    return script("opener", "for a in \"$@\"; do echo \"$a\"; done > '" + record().string() + "'");
  }
  fs::path record() const { return folder_ / "record"; }
  // Gives an empty list when the opener never ran, as a missing file yields no lines.
  std::vector<std::string> recorded() const {
    std::ifstream in(record());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempFolder folder_;
  std::ostringstream err_;
};

TEST_F(LinkCommands, OpenWebLinkOpensAnAllowedAddressSilently) {
  open_web_link(compile(recording_opener().string()), "https://vellmark.app", err_);
  // Read straight after the call, so this relies on the command returning only once the opener has
  // finished.
  EXPECT_EQ(recorded(), (std::vector<std::string>{"https://vellmark.app"}));
  EXPECT_EQ(err_.str(), "");
}

TEST_F(LinkCommands, DownloadUpdateOpensTheStoredAddress) {
  GuardedText update_url;
  update_url.text = "https://vellmark.app/download/0.0.3";
  download_update(compile(recording_opener().string()), update_url, err_);
  EXPECT_EQ(recorded(), (std::vector<std::string>{"https://vellmark.app/download/0.0.3"}));
  EXPECT_EQ(err_.str(), "");
  // The command works on a copy, so the stored address is still there for another call.
  EXPECT_EQ(update_url.text, "https://vellmark.app/download/0.0.3");
}

TEST_F(LinkCommands, FailuresBecomeOneLineWithTheCommandsPrefix) {
  // The three openers separate the ways to fail: the first must not be reached, the second runs
  // and reports a status, and the third does not exist. A missing program still compiles into an
  // opener and fails only when it is opened.
  const std::string opener = recording_opener().string();
  const std::string exit3 = script("exit3", "exit 3").string();
  const std::string missing = (folder_ / "missing").string();
  struct Case {
    std::string name;
    std::string opener;
    bool download;  // download_update with `url` stored, else open_web_link with `url`
    std::string url;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"refused link", opener, false, "ftp://example.org", "Failed to open URL: " + kRefused + "\n"},
      {"download before any check", opener, true, "", "Failed to open update URL: " + kRefused + "\n"},
      {"refused download address", opener, true, "HTTPS://vellmark.app/dl",
       "Failed to open update URL: " + kRefused + "\n"},
      {"opener exits 3", exit3, false, "https://vellmark.app",
       "Failed to open URL: shell error: failed to open: Scoped shell IO error: Launcher failed with exit status: 3\n"},
      {"opener cannot start", missing, true, "https://vellmark.app/dl",
       "Failed to open update URL: shell error: failed to open: Scoped shell IO error: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    const shell::LinkOpener link_opener = compile(c.opener);
    if (c.download) {
      GuardedText update_url;
      update_url.text = c.url;
      download_update(link_opener, update_url, err);
    } else {
      open_web_link(link_opener, c.url, err);
    }
    EXPECT_EQ(err.str(), c.line) << c.name;
  }
  // The three refused cases are the ones given the recording opener, so a record file could come
  // only from them.
  EXPECT_FALSE(fs::exists(record())) << "a refused address reached the opener";
}

// An update check must never wait for a browser: the lock is free while
// the opener runs.
TEST_F(LinkCommands, DownloadUpdateReleasesTheLockBeforeOpening) {
  const fs::path started = folder_ / "started";
  const fs::path go = folder_ / "go";
  // The script reports through `started` that it is running, then stays alive until `go` appears.
  // This holds `download_update` inside the opener while the observer examines the lock.
  const std::string opener = script("waiting", "touch '" + started.string() +
                                                   "'\n"
                                                   "while [ ! -e '" +
                                                   go.string() + "' ]; do sleep 0.01; done")
                                 .string();
  GuardedText update_url;
  update_url.text = "https://vellmark.app/dl";

  const shell::LinkOpener link_opener = compile(opener);
  std::atomic<bool> returned = false;
  bool lock_was_free = false;
  // `returned` ends the wait if the opener never starts; without it the observer would loop
  // forever and the join below would hang.
  std::thread observer([&] {
    while (!fs::exists(started) && !returned) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Only tries the lock: if the command held it, a blocking lock would wait for the command, the
    // command for the script, and the script for `go`. This way `go` is written in either case and
    // a held lock shows up as a failed expectation.
    std::unique_lock lock(update_url.mutex, std::try_to_lock);
    lock_was_free = lock.owns_lock();
    if (lock) lock.unlock();
    std::ofstream{go};
  });
  download_update(link_opener, update_url, err_);
  returned = true;
  observer.join();
  // A plain bool is enough, because the join orders the observer's write before this read.
  EXPECT_TRUE(lock_was_free);
  // An opener that failed to start would leave the lock free as well; the empty error stream rules
  // that out.
  EXPECT_EQ(err_.str(), "");
}

}  // namespace
