#pragma once
// The threads that background commands run on.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "command_table.hpp"

namespace vellmark::maker {

class CommandThreads {
 public:
  CommandThreads();
  // Never destroyed: the program ends without waiting for a build under way
  // (see main), so the build thread lasts as long as the program.
  ~CommandThreads() = delete;
  CommandThreads(const CommandThreads&) = delete;
  CommandThreads& operator=(const CommandThreads&) = delete;

  void start(Lane lane, std::function<void()> job);

 private:
  void run_builds();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> builds_;
  std::thread builder_;
};

}  // namespace vellmark::maker
