#include "common/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/file_descriptor.hpp"

extern char** environ;

namespace vellmark {

namespace {

std::string system_text(int error) { return std::system_category().message(error); }

class FileActions {
 public:
  FileActions() : error_(posix_spawn_file_actions_init(&actions_)), initialised_(error_ == 0) {}
  ~FileActions() {
    if (initialised_) posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  void open_null(int fd, int flags) {
    if (error_ == 0) error_ = posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", flags, 0);
  }
  // Closes every descriptor from `lowest` up in the child.
  void close_from(int lowest) {
    if (error_ == 0) error_ = posix_spawn_file_actions_addclosefrom_np(&actions_, lowest);
  }
  int error() const { return error_; }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  int error_;
  bool initialised_;
};

// Waits until the child has ended or the time is up; true when it ended.
// Its pidfd becomes readable when it ends, so nothing polls in a loop.
bool ended_within(pid_t pid, std::chrono::milliseconds limit) {
  FileDescriptor watch(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!watch.valid()) return true;  // no way to watch: wait as before
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd polled{watch.get(), POLLIN, 0};
    const int ready = ::poll(&polled, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;
  }
}

}  // namespace

Result<int> run_and_wait(const ChildRun& run) {
  FileActions actions;
  if (run.streams == ChildStreams::dev_null) {
    actions.open_null(STDIN_FILENO, O_RDONLY);
    actions.open_null(STDOUT_FILENO, O_WRONLY);
    actions.open_null(STDERR_FILENO, O_WRONLY);
  }
  actions.close_from(STDERR_FILENO + 1);
  if (actions.error() != 0) return Error{system_text(actions.error())};

  std::vector<std::string> owned;  // posix_spawn wants mutable char*
  owned.reserve(run.arguments.size() + 1);
  owned.push_back(run.program);
  owned.insert(owned.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv;
  for (auto& text : owned) argv.push_back(text.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // The spawn functions report a failed exec as their own result, so a
  // program that cannot be started is told apart from one that fails.
  const int spawn_error = run.lookup == ProgramLookup::search_path
                              ? posix_spawnp(&pid, run.program.c_str(), actions.get(), nullptr, argv.data(), environ)
                              : posix_spawn(&pid, run.program.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (spawn_error != 0) return Error{system_text(spawn_error)};

  std::optional<Error> overdue;
  if (run.time_limit && !ended_within(pid, *run.time_limit)) {
    ::kill(pid, SIGKILL);
    const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(*run.time_limit).count();
    std::string shown = std::to_string(seconds);
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.') shown.pop_back();
    overdue = Error{"did not finish within " + shown + " seconds; it was stopped"};
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error{system_text(errno)};
  }
  if (overdue) return *overdue;
  return status;
}

bool exited_cleanly(int wait_status) { return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0; }

std::string describe_wait_status(int status) {
  if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    std::string text = "signal: " + std::to_string(WTERMSIG(status));
    if (WCOREDUMP(status)) text += " (core dumped)";
    return text;
  }
  return "wait status: " + std::to_string(status);
}

Status run_tool(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                std::chrono::milliseconds time_limit) {
  auto status =
      run_and_wait({program.string(), arguments, ChildStreams::inherit, ProgramLookup::exact_path, time_limit});
  if (!status) return Error{"cannot run " + program.string() + ": " + status.error()};
  if (!exited_cleanly(*status)) return Error{program.filename().string() + " failed"};
  return Status::ok();
}

}  // namespace vellmark
