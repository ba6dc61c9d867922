/*
 * Runs probe_sandbox against a temporary folder that plays the root of the file system, so the
 * answer does not hang on the settings of the machine running the test. Each row writes its
 * settings files, probes with a user id and checks both halves of the verdict: whether a sandbox
 * is possible, and that a reason is given exactly when it is not.
 */
#include "sandbox_probe.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

TEST(SandboxProbe, FromTheKernelsSettings) {
  struct Case {
    const char* label;
    std::map<std::string, std::string> files;  // under the fake root
    unsigned uid;
    bool possible;
  };
  const Case cases[] = {
      {"nothing said: a kernel without the settings allows them", {}, 1000, true},
      {"the superuser always", {{"proc/sys/user/max_user_namespaces", "0\n"}}, 0, true},
      {"none allowed", {{"proc/sys/user/max_user_namespaces", "0\n"}}, 1000, false},
      {"some allowed", {{"proc/sys/user/max_user_namespaces", "96349\n"}}, 1000, true},
      {"Debian's switch off", {{"proc/sys/kernel/unprivileged_userns_clone", "0\n"}}, 1000, false},
      {"Debian's switch on", {{"proc/sys/kernel/unprivileged_userns_clone", "1\n"}}, 1000, true},
      {"AppArmor restricts, bubblewrap has no profile",
       {{"proc/sys/kernel/apparmor_restrict_unprivileged_userns", "1\n"}},
       1000,
       false},
      {"AppArmor restricts, bubblewrap has its profile",
       {{"proc/sys/kernel/apparmor_restrict_unprivileged_userns", "1\n"}, {"etc/apparmor.d/bwrap-userns-restrict", ""}},
       1000,
       true},
      {"AppArmor does not restrict", {{"proc/sys/kernel/apparmor_restrict_unprivileged_userns", "0\n"}}, 1000, true},
      {"garbage is no answer", {{"proc/sys/user/max_user_namespaces", "lots"}}, 1000, true},
  };
  for (const auto& c : cases) {
    // A fresh folder for each row, so a file written for one case cannot decide the next. Rows
    // without files probe an empty root.
    vellmark::testing::TempFolder root;
    for (const auto& [name, text] : c.files) {
      // ofstream creates no folders, so the parent has to exist first. The unnamed stream on the
      // next line closes at the end of its statement, which puts the text on disk before the probe
      // reads it.
      fs::create_directories((root.path() / name).parent_path());
      std::ofstream(root.path() / name) << text;
    }
    const shell::SandboxVerdict verdict = shell::probe_sandbox(root.path(), c.uid);
    EXPECT_EQ(verdict.possible, c.possible) << c.label;
    EXPECT_EQ(verdict.reason.empty(), c.possible) << c.label;
  }
}

}  // namespace
