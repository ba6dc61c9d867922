#include "child_process.hpp"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vellmark::builder {

bool run_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::string program_text = program.string();
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(program_text.data());
  std::vector<std::string> owned = arguments;  // posix_spawn wants mutable char*
  for (auto& argument : owned) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  if (posix_spawn(&child, program_text.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return false;

  int status = 0;
  while (waitpid(child, &status, 0) == -1) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vellmark::builder
