#pragma once
#include <string>

#include "shell/result.hpp"

namespace shell {

// Starts `program` (looked up in PATH when it has no slash) with `argument`
// as its only argument and standard input, output and error on /dev/null and
// no other descriptor, without a shell, and waits for it. The answer is the raw wait status, or
// the system's description of why it could not be started or waited for.
Result<int> run_and_wait(const std::string& program, const std::string& argument);

// "exit status: 3", "signal: 9".
std::string describe_wait_status(int status);

}  // namespace shell
