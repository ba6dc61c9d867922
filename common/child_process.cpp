/*
 * Runs other programs, either waiting for their end or leaving them on their own, and can fork a
 * copy of this process that only keeps descriptors open. run_and_wait gives the raw wait status,
 * which exited_cleanly and describe_wait_status interpret; run_tool builds on it and reduces the
 * result to success or an error. Programs started here get this process's environment and no
 * descriptor above standard error.
 */
#include "common/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "common/file_descriptor.hpp"

extern char** environ;

namespace vellmark {

namespace {

// Takes the number as an argument because the posix_spawn functions return their error instead of
// setting errno.
std::string system_text(int error) { return std::system_category().message(error); }

// Keeps the first error and skips the steps after it, so a caller can add all its actions and
// check error() once. Whether to destroy is remembered apart from that: a list that was set up
// must be freed even when a later step failed.
class FileActions {
 public:
  FileActions() : error_(posix_spawn_file_actions_init(&actions_)), initialised_(error_ == 0) {}
  ~FileActions() {
    if (initialised_) posix_spawn_file_actions_destroy(&actions_);
  }
  // A copy would destroy the same list a second time.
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
  // Must stay declared before initialised_, whose initialiser reads it: members are initialised in
  // the order of declaration.
  int error_;
  bool initialised_;
};

// Built like FileActions: error() must be 0 before get() is used, and a failed setflags still
// leaves attributes to destroy.
class SpawnAttributes {
 public:
  explicit SpawnAttributes(short flags) : error_(posix_spawnattr_init(&attributes_)), initialised_(error_ == 0) {
    if (error_ == 0) error_ = posix_spawnattr_setflags(&attributes_, flags);
  }
  ~SpawnAttributes() {
    if (initialised_) posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  int error() const { return error_; }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  int error_;
  bool initialised_;
};

// argv for the spawn functions, which want mutable char*; `owned` holds the text.
std::vector<char*> argument_vector(std::vector<std::string>& owned, const std::string& program,
                                   const std::vector<std::string>& arguments) {
  owned.reserve(arguments.size() + 1);
  owned.push_back(program);
  owned.insert(owned.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Pointers are taken only once `owned` is complete, as adding to it could move the strings. It
  // must start empty, and stay alive and unchanged while argv is in use.
  for (auto& text : owned) argv.push_back(text.data());
  argv.push_back(nullptr);
  return argv;
}

// Waits until the child has ended or the time is up; true when it ended.
// Its pidfd becomes readable when it ends, so nothing polls in a loop.
bool ended_within(pid_t pid, std::chrono::milliseconds limit) {
  FileDescriptor watch(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!watch.valid()) return true;  // no way to watch: wait as before
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Worked out anew on each turn, so a poll interrupted by a signal does not start the limit
    // again. Fractions are cut off: 0.6 ms left counts as 0, and the time is up.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd polled{watch.get(), POLLIN, 0};
    const int ready = ::poll(&polled, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    // Any other failure of poll counts as ended too; the caller then waits without a limit.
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
  // Descriptors 0 to 2 stay: inherited, or opened on /dev/null by the actions added before this
  // one.
  actions.close_from(STDERR_FILENO + 1);
  if (actions.error() != 0) return Error{system_text(actions.error())};

  std::vector<std::string> owned;
  std::vector<char*> argv = argument_vector(owned, run.program, run.arguments);

  pid_t pid = 0;
  // The spawn functions report a failed exec as their own result, so a
  // program that cannot be started is told apart from one that fails.
  const int spawn_error = run.lookup == ProgramLookup::search_path
                              ? posix_spawnp(&pid, run.program.c_str(), actions.get(), nullptr, argv.data(), environ)
                              : posix_spawn(&pid, run.program.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (spawn_error != 0) return Error{system_text(spawn_error)};

  // Kept aside rather than returned at once: the killed child must still be collected by waitpid
  // below, or it stays a zombie.
  std::optional<Error> overdue;
  if (run.time_limit && !ended_within(pid, *run.time_limit)) {
    ::kill(pid, SIGKILL);
    const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(*run.time_limit).count();
    std::string shown = std::to_string(seconds);
    // to_string writes six decimals: 1500 ms is "1.500000" and becomes "1.5", while 2000 ms
    // becomes "2." and loses its point next.
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.') shown.pop_back();
    overdue = Error{"did not finish within " + shown + " seconds; it was stopped"};
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error{system_text(errno)};
  }
  // Wins over the status, even when the child ended by itself just before the signal.
  if (overdue) return *overdue;
  return status;
}

// The parent returns as soon as the copy exists. The copy keeps `held` open until each descriptor
// it watches has become readable or the limit has passed; it watches the first 16 at most.
Status start_keeper(const std::vector<int>& held, const std::vector<int>& watched, std::chrono::milliseconds limit) {
  constexpr std::size_t most = 16;
  std::array<pollfd, most> polled{};
  const std::size_t count = std::min(watched.size(), most);
  for (std::size_t i = 0; i < count; ++i) polled[i] = {watched[i], POLLIN, 0};
  std::vector<int> kept(watched.begin(), watched.begin() + static_cast<long>(count));
  kept.insert(kept.end(), held.begin(), held.end());
  // Sorted for the closing loop, which walks upwards. The list is made before the fork, as a copy
  // of a threaded program should not allocate memory.
  std::sort(kept.begin(), kept.end());

  const pid_t keeper = ::fork();
  if (keeper < 0) return Error{system_text(errno)};
  if (keeper > 0) return Status::ok();
  // Nothing else stays open: not the engine's connections, whose closing
  // tells the helpers to finish, nor the output a parent may read to its end.
  unsigned int from = 0;
  // Closes the gaps between the kept descriptors: with 5 and 9 kept, 0 to 4 and 6 to 8 go here,
  // and 10 upwards after the loop. A descriptor listed twice does no harm.
  for (int fd : kept) {
    if (static_cast<unsigned int>(fd) > from) ::close_range(from, fd - 1, 0);
    from = static_cast<unsigned int>(fd) + 1;
  }
  ::close_range(from, ~0U, 0);
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  std::size_t open = count;
  while (open > 0) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and still adds up: from 1.9 s to 2.1 s it is 1000 - 800
    // = 200 ms.
    const long spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (spent >= limit.count()) break;
    const int ready = ::poll(polled.data(), count, static_cast<int>(limit.count() - spent));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    // An ended process stays readable; stop asking about it.
    for (std::size_t i = 0; i < count; ++i) {
      if (polled[i].fd >= 0 && polled[i].revents != 0) {
        // poll passes over negative descriptors and clears their revents, so each entry lowers
        // `open` only once.
        polled[i].fd = -1;
        --open;
      }
    }
  }
  // The copy's own end: it runs nothing of the program's after the fork.
  ::_exit(0);
}

Status start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  FileActions actions;
  actions.open_null(STDIN_FILENO, O_RDONLY);
  actions.open_null(STDOUT_FILENO, O_WRONLY);
  actions.open_null(STDERR_FILENO, O_WRONLY);
  actions.close_from(STDERR_FILENO + 1);
  if (actions.error() != 0) return Error{system_text(actions.error())};
  // In a session of its own the program is out of reach of this terminal's signals, such as
  // Ctrl+C.
  const SpawnAttributes attributes(POSIX_SPAWN_SETSID);
  if (attributes.error() != 0) return Error{system_text(attributes.error())};
  std::vector<std::string> owned;
  std::vector<char*> argv = argument_vector(owned, program.string(), arguments);

  // A go-between starts it and ends at once, so that nothing here has to
  // wait for the program; its exit code is the spawn's error number.
  const pid_t between = ::fork();
  if (between < 0) return Error{system_text(errno)};
  if (between == 0) {
    pid_t pid = 0;
    // The error number is capped because an exit status keeps only eight bits: 256 would arrive as
    // 0 and pass for success.
    const int error = posix_spawn(&pid, argv[0], actions.get(), attributes.get(), argv.data(), environ);
    ::_exit(std::min(error, 255));
  }
  int status = 0;
  // Collects the go-between, not the program, which may run on for as long as it likes.
  while (waitpid(between, &status, 0) < 0) {
    if (errno != EINTR) return Error{system_text(errno)};
  }
  // A go-between ended by a signal carries no error number, so its wait status is described
  // instead.
  if (!WIFEXITED(status)) return Error{describe_wait_status(status)};
  if (WEXITSTATUS(status) != 0) return Error{system_text(WEXITSTATUS(status))};
  return Status::ok();
}

bool exited_cleanly(int wait_status) { return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0; }

std::string describe_wait_status(int status) {
  if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    std::string text = "signal: " + std::to_string(WTERMSIG(status));
    if (WCOREDUMP(status)) text += " (core dumped)";
    return text;
  }
  // Reached by a status that is neither an exit nor a death by signal, such as that of a stopped
  // child.
  return "wait status: " + std::to_string(status);
}

Status run_tool(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                std::chrono::milliseconds time_limit) {
  auto status =
      run_and_wait({program.string(), arguments, ChildStreams::inherit, ProgramLookup::exact_path, time_limit});
  // Covers a program that did not start and one that ran out of time, with the reason. One that
  // ran and failed is only named below, as its own messages went to the inherited streams.
  if (!status) return Error{"cannot run " + program.string() + ": " + status.error()};
  if (!exited_cleanly(*status)) return Error{program.filename().string() + " failed"};
  return Status::ok();
}

}  // namespace vellmark
