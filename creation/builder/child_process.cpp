#include "child_process.hpp"

#include "common/child_process.hpp"

namespace vellmark::builder {

Status run_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds time_limit) {
  // A tool's path is resolved by the caller: never looked up in PATH.
  auto status = vellmark::run_and_wait(
      {program.string(), arguments, ChildStreams::inherit, ProgramLookup::exact_path, time_limit});
  if (!status) return Error{"cannot run " + program.string() + ": " + status.error()};
  if (!exited_cleanly(*status)) return Error{program.filename().string() + " failed"};
  return Status::ok();
}

}  // namespace vellmark::builder
