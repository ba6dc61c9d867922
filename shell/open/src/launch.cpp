#include "launch.hpp"

#include "common/child_process.hpp"

namespace shell {

Result<int> run_and_wait(const std::string& program, const std::string& argument) {
  // The opener hands the address on to long-lived programs (a browser): they
  // get none of our streams.
  return vellmark::run_and_wait(
      {program, {argument}, vellmark::ChildStreams::dev_null, vellmark::ProgramLookup::search_path, std::nullopt});
}

std::string describe_wait_status(int status) { return vellmark::describe_wait_status(status); }

}  // namespace shell
