#pragma once
// How many of a site's notifications reach the desktop: a few a second. A
// site that sends thousands floods the desktop and the user; the rest are
// dropped, and standard error says so once as dropping starts: once for a
// flood, not once a second.
#include <chrono>
#include <deque>
#include <optional>

namespace shell {

enum class NotificationFate {
  shown,
  dropped_first,  // dropped, the first after a second without drops: worth a line
  dropped,
};

class NotificationRate {
 public:
  using Time = std::chrono::steady_clock::time_point;
  static constexpr int per_second = 3;

  // Times come from the caller, so a test can run the clock.
  NotificationFate offer(Time now);

 private:
  std::deque<Time> shown_;  // those shown within the last second
  std::optional<Time> last_dropped_;
};

}  // namespace shell
