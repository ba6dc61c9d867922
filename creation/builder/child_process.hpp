#pragma once
// Runs a tool by path, without a shell, and waits for it.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace vellmark::builder {

// Far longer than the image tools take on the largest picture they accept.
inline constexpr std::chrono::milliseconds tool_time_limit = std::chrono::minutes(2);

// Starts `program` with `arguments` (argv[0] is the program path), inheriting
// the standard streams and environment and no other descriptor, and waits for it to end. Succeeds only if
// it started and exited with code 0; a signal counts as failure.
// A tool that has not finished within `time_limit` is stopped and fails:
// an image tool stuck on its input must not hold a Create up for ever.
Status run_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds time_limit = tool_time_limit);

}  // namespace vellmark::builder
