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
  // Waits for a build under way and drops those not yet started. The
  // program itself ends without waiting for anything (see main).
  ~CommandThreads();
  CommandThreads(const CommandThreads&) = delete;
  CommandThreads& operator=(const CommandThreads&) = delete;

  void start(Lane lane, std::function<void()> job);

 private:
  void run_builds();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> builds_;
  bool stopping_ = false;
  std::thread builder_;
};

}  // namespace vellmark::maker
