#pragma once
// The exit status each of the programs (maker, runtime, command) ends with
// when it cannot start; scripts and launchers tell a start-up failure by it.

namespace vellmark {

inline constexpr int startup_failure_status = 101;

}  // namespace vellmark
