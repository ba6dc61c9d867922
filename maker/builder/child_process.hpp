#pragma once
// Runs a tool by path, without a shell, and waits for it.
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace vellmark::builder {

// Starts `program` with `arguments` (argv[0] is the program path), inheriting
// the standard streams and environment and no other descriptor, and waits for it to end. Succeeds only if
// it started and exited with code 0; a signal counts as failure.
Status run_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace vellmark::builder
