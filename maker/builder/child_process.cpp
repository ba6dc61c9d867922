#include "child_process.hpp"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

  // The tool gets the standard streams and nothing else, whatever this
  // process or a library in it holds open without close-on-exec.
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  pid_t child = 0;
  const bool started = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0 &&
                       posix_spawn(&child, program_text.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return false;

  int status = 0;
  while (waitpid(child, &status, 0) == -1) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vellmark::builder
