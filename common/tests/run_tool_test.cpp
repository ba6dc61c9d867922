/*
 * Runs small shell scripts through run_tool and checks its answer: success or failure, the time
 * limit, the arguments, standard error and the open descriptors. Each test writes its script into
 * its own TempFolder. Where the Status cannot show what the child saw, the script writes that to a
 * file in the same folder, which the test reads back once run_tool has returned.
 */
#include "common/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/file_io.hpp"
#include "support/temp_folder.hpp"

namespace vellmark {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// As long as a Create gives an image tool.
constexpr std::chrono::milliseconds limit = std::chrono::minutes(2);

// A failed ASSERT_TRUE here returns from this helper alone, so the test goes on and fails again at
// its own checks.
void write_script(const fs::path& file, const std::string& body, fs::perms mode = fs::perms(0755)) {
  ASSERT_TRUE(replace_file(file, "#!/bin/sh\n" + body, {.mode = mode, .make_folders = false, .sync = false}));
}

// A file that cannot be opened gives no lines, and an empty line ended by a newline is kept.
std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RunTool, SucceedsOnlyOnExitCodeZero) {
  TempFolder folder;
  // The body would exit 0, so only the missing execute permission can make this run fail.
  write_script(folder.path() / "not_executable", "exit 0\n", fs::perms(0644));
  struct Case {
    const char* label;
    std::string body;  // empty: no script written
    bool expected;
  };
  const Case cases[] = {
      {"exit 0", "exit 0\n", true},      {"exit 1", "exit 1\n", false},
      {"exit 255", "exit 255\n", false}, {"ended by a signal", "kill -TERM $$\n", false},
      {"missing program", "", false},
  };
  for (const auto& c : cases) {
    const auto program = folder.path() / c.label;
    if (!c.body.empty()) write_script(program, c.body);
    EXPECT_EQ(static_cast<bool>(run_tool(program, {}, limit)), c.expected) << c.label;
  }
  EXPECT_FALSE(run_tool(folder.path() / "not_executable", {}, limit));
}

// A tool stuck on its input (a FIFO given as a picture) is stopped at its
// time limit, and the caller hears why; one that ends in time is waited for.
TEST(RunTool, StopsAToolThatDoesNotFinishInTime) {
  TempFolder folder;
  const auto stuck = folder.path() / "stuck";
  // With exec the shell becomes the sleep, so the process that run_tool started is itself the one
  // that hangs.
  write_script(stuck, "exec sleep 600\n");
  const auto started = std::chrono::steady_clock::now();
  const Status stopped = run_tool(stuck, {}, std::chrono::milliseconds(300));
  // 30 seconds leaves a slow machine ample room above the 300 ms limit, yet is far below the 600
  // seconds of an unstopped sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "cannot run " + stuck.string() + ": did not finish within 0.3 seconds; it was stopped");

  const auto quick = folder.path() / "quick";
  write_script(quick, "sleep 0.1\n");
  EXPECT_TRUE(run_tool(quick, {}, std::chrono::seconds(30)));
}

TEST(RunTool, PassesEachArgumentUnchangedWithoutAShell) {
  TempFolder folder;
  const auto log = folder.path() / "args";
  // printf reuses its format for each operand, giving one line each: the count, the script's path,
  // then the arguments. The eight below make ten lines, from "8" to an empty one.
  write_script(folder.path() / "echo_args", "printf '%s\\n' \"$#\" \"$0\" \"$@\" > '" + log.string() + "'\n");
  const std::vector<std::string> arguments = {"-z", "with space", "$HOME", "*", "'single'", "\"double\"", "a;b|c", ""};
  ASSERT_TRUE(run_tool(folder.path() / "echo_args", arguments, limit));

  std::vector<std::string> expected = {std::to_string(arguments.size()), (folder.path() / "echo_args").string()};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(lines_of(log), expected);
}

TEST(RunTool, ChildInheritsStandardError) {
  TempFolder folder;
  write_script(folder.path() / "complain", "echo 'tool diagnostics' >&2\n");
  ::testing::internal::CaptureStderr();
  // CaptureStderr redirects descriptor 2 itself, so the child's text is caught only if it inherits
  // that descriptor.
  EXPECT_TRUE(run_tool(folder.path() / "complain", {}, limit));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tool diagnostics\n");
}

// A descriptor that this process holds without close-on-exec (as a library
// might) does not reach the tool.
TEST(RunTool, ToolGetsOnlyTheStandardStreams) {
  TempFolder folder;
  const int inherited = ::open("/dev/null", O_RDONLY);
  // A number below 3 would be one of the standard streams, which the probe expects to find open.
  ASSERT_GE(inherited, 3);
  const auto log = folder.path() / "descriptors";
  write_script(folder.path() / "probe",
               "for fd in 0 1 2 " + std::to_string(inherited) +
                   "; do [ -e /proc/$$/fd/$fd ] && echo \"$fd open\" || echo \"$fd closed\"; done > '" + log.string() +
                   "'\n");
  // The result is kept rather than asserted at once, so the descriptor is closed before a failure
  // can leave the test.
  const bool ran = static_cast<bool>(run_tool(folder.path() / "probe", {}, limit));
  ::close(inherited);
  ASSERT_TRUE(ran);
  EXPECT_EQ(lines_of(log),
            (std::vector<std::string>{"0 open", "1 open", "2 open", std::to_string(inherited) + " closed"}));
}

}  // namespace
}  // namespace vellmark
