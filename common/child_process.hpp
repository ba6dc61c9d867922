#pragma once
// Starting another program and waiting for it: the builder's image tools and
// the shell's opener both go through here. Never through a shell; the child
// gets the standard streams and no other descriptor of ours, whatever this
// process or a library in it holds open without close-on-exec.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace vellmark {

enum class ChildStreams {
  inherit,   // the child writes where we write (a tool's own error lines)
  dev_null,  // input, output and error on /dev/null (a long-lived handler)
};

enum class ProgramLookup {
  exact_path,   // `program` is a path, never looked up
  search_path,  // a name without a slash is looked up in PATH
};

struct ChildRun {
  std::string program;
  std::vector<std::string> arguments;  // after argv[0], which is `program`
  ChildStreams streams = ChildStreams::inherit;
  ProgramLookup lookup = ProgramLookup::exact_path;
  // A child still running after this long is stopped (SIGKILL) and waited
  // for: a tool stuck on its input must not hold the caller up for ever.
  std::optional<std::chrono::milliseconds> time_limit;
};

// The raw wait status, or the system's description of why the program could
// not be started or waited for, or "did not finish within <n> seconds; it
// was stopped".
Result<int> run_and_wait(const ChildRun& run);

// Starts a copy of this process, without a program of its own, that holds
// the descriptors `held` (and `watched`) open, nothing else, until each of
// `watched` (process descriptors, readable once their process has ended) is
// readable, at most 16 of them, or `limit` has passed; then it ends. The
// copy is never waited for: it outlives this process. Only system calls run
// in it, as another thread may have held any library lock at the fork. The
// error is the system's description.
Status start_keeper(const std::vector<int>& held, const std::vector<int>& watched, std::chrono::milliseconds limit);

// Starts `program` (a path, never looked up) in a session of its own with
// its standard streams on /dev/null, and returns once it has started,
// without waiting for it: it is no child of this process, and it outlives
// this process and the terminal. The error is the system's description of
// why it could not be started.
Status start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// True when the status is a normal exit with code 0.
bool exited_cleanly(int wait_status);

// "exit status: 3", "signal: 9".
std::string describe_wait_status(int wait_status);

// A tool by its path (never looked up in PATH), with the standard streams
// inherited, run to success: it started and exited with code 0 within
// `time_limit`. Fails with "cannot run <path>: <why>" when it could not be
// started or was stopped, "<file name> failed" when it ended otherwise (a
// signal included); the tool has said why on standard error itself.
Status run_tool(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                std::chrono::milliseconds time_limit);

}  // namespace vellmark
