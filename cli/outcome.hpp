#pragma once
// What one run of a vellmark command ends with.
#include <string>

namespace vellmark::cli {

// Exit statuses of the command.
inline constexpr int exit_done = 0;
inline constexpr int exit_created = exit_done;
inline constexpr int exit_build_failed = 1;
inline constexpr int exit_failed = 1;
inline constexpr int exit_refused = 2;  // usage errors and input the form would refuse

struct Outcome {
  int status;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

}  // namespace vellmark::cli
