#include "page_recovery.hpp"

namespace shell {

PageRecovery::PageRecovery(std::string start_address) : address_(std::move(start_address)) {}

void PageRecovery::shown(std::string address) {
  // The notice stands in for the page that failed: it is never the one to
  // come back to.
  if (stopped_ || address.empty()) return;
  address_ = std::move(address);
}

PageRecovery::Step PageRecovery::ended(Clock::time_point now) {
  std::erase_if(ends_, [&](Clock::time_point end) { return now - end >= span; });
  ends_.push_back(now);
  // Once stopped, only the user brings the page back: a notice whose own
  // process ended is shown again, however long ago the failures were.
  if (stopped_ || static_cast<int>(ends_.size()) >= ends_to_stop) stopped_ = true;
  return stopped_ ? Step::ShowStopped : Step::Reload;
}

void PageRecovery::opened_afresh() {
  ends_.clear();
  stopped_ = false;
}

std::string page_end_notice(const std::string& label, PageEnd reason, PageRecovery::Step step) {
  std::string line = "The web page process of window `" + label + "` ended: ";
  line += reason == PageEnd::MemoryLimit ? "it exceeded the memory limit." : "it crashed.";
  line += step == PageRecovery::Step::Reload
              ? " Loading the page again."
              : " It ended too often to be loaded again on its own; the window waits for Reload.";
  return line;
}

}  // namespace shell
