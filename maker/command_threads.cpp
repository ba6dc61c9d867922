#include "command_threads.hpp"

namespace vellmark::maker {

CommandThreads::CommandThreads() : builder_([this] { run_builds(); }) {}

void CommandThreads::start(Lane lane, std::function<void()> job) {
  if (lane == Lane::own_thread) {
    // Nothing waits for these: a check that hangs on the network is simply
    // abandoned when the program ends.
    std::thread(std::move(job)).detach();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    builds_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void CommandThreads::run_builds() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return !builds_.empty(); });
      job = std::move(builds_.front());
      builds_.pop_front();
    }
    job();
  }
}

}  // namespace vellmark::maker
