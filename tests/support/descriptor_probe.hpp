#pragma once
// Tells whether a file operation opens its descriptor close-on-exec. The
// file is a FIFO, so the operation blocks on it while its descriptor is open;
// the probe finds that descriptor in /proc/self/fd and reads its flags, then
// lets the operation finish.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace vellmark::testing_support {

enum class Side { operation_reads, operation_writes };

// `operation` must open `fifo` (which the probe creates) for the given side;
// one that writes must write more than a pipe holds (64 KiB), so that it is
// still blocked, its descriptor open, when the probe looks.
// Nothing when no descriptor on the FIFO showed up within a few seconds.
inline std::optional<bool> opens_close_on_exec(const std::filesystem::path& fifo, Side side,
                                               const std::function<void()>& operation) {
  namespace fs = std::filesystem;
  if (::mkfifo(fifo.c_str(), 0600) != 0) return std::nullopt;
  std::thread worker(operation);
  // Opening our end waits for the operation to open its own.
  const int ours = ::open(fifo.c_str(), (side == Side::operation_reads ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
  std::optional<bool> close_on_exec;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!close_on_exec && std::chrono::steady_clock::now() < give_up) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
      const std::string fd = entry.path().filename();
      if (fd == std::to_string(ours)) continue;
      if (fs::read_symlink(entry.path(), error) != fifo) continue;
      std::ifstream info("/proc/self/fdinfo/" + fd);
      for (std::string key; info >> key;) {
        if (key != "flags:") continue;
        std::string octal;
        info >> octal;
        close_on_exec = (std::stoul(octal, nullptr, 8) & O_CLOEXEC) != 0;
      }
    }
    if (!close_on_exec) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Let the operation end: a little data to read, or a reader for what it writes.
  if (side == Side::operation_reads) {
    if (::write(ours, "data", 4) != 4) close_on_exec.reset();
  } else {
    char buffer[4096];
    while (::read(ours, buffer, sizeof buffer) > 0) {
    }
  }
  ::close(ours);
  worker.join();
  return close_on_exec;
}

}  // namespace vellmark::testing_support
