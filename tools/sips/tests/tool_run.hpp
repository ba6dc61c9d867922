#pragma once
// Runs a built tool as the maker does: by path, arguments passed one by one,
// no shell in between.
#include <string>
#include <vector>

namespace vellmark::tools::testing {

struct ToolRun {
  int exit_code = -1;  // -1 when the tool did not exit normally
  std::string standard_output;
  std::string standard_error;
};

ToolRun run_tool(const std::string& program, const std::vector<std::string>& args);

}  // namespace vellmark::tools::testing
