#pragma once
// What a window does when the process that draws its page ends without the
// program asking: load the page again, unless that keeps happening, in which
// case the window shows a notice of its own and waits for the user.
#include <chrono>
#include <string>
#include <vector>

namespace shell {

enum class PageEnd { Crashed, MemoryLimit };

class PageRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  // Ends closer together than this count as one run of failures.
  static constexpr Clock::duration span = std::chrono::minutes(1);
  // The end that makes a run this long stops the reloading.
  static constexpr int ends_to_stop = 3;

  enum class Step { Reload, ShowStopped };

  // `start_address`: where the window goes when its process ends before it
  // showed any page.
  explicit PageRecovery(std::string start_address);

  // A page of the window's own (not the stopped notice) is now on show at
  // `address`; ignored while the notice is.
  void shown(std::string address);
  // The page process ended at `now`: what the window does next.
  Step ended(Clock::time_point now);
  // The user chose Reload, or the program opened a page itself: ends before
  // this no longer count, and the notice is gone.
  void opened_afresh();

  bool stopped() const { return stopped_; }
  // The address to load again.
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  std::vector<Clock::time_point> ends_;  // those within `span` of the last one
  bool stopped_ = false;
};

// The line on standard error for one end of window `label`'s page process.
std::string page_end_notice(const std::string& label, PageEnd reason, PageRecovery::Step step);

}  // namespace shell
