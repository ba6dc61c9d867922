/*
 * Keeps the times of notifications shown in the past second and, apart from them, the time of the
 * latest drop, which decides whether a drop opens a new flood.
 */
#include "notification_rate.hpp"

namespace shell {

NotificationFate NotificationRate::offer(Time now) {
  while (!shown_.empty() && now - shown_.front() >= std::chrono::seconds(1)) shown_.pop_front();
  if (shown_.size() < static_cast<std::size_t>(per_second)) {
    shown_.push_back(now);
    return NotificationFate::shown;
  }
  const bool first = !last_dropped_ || now - *last_dropped_ >= std::chrono::seconds(1);
  // Every drop moves this mark, so drops at 0.5 s, 1.2 s and 1.9 s are one flood and only the
  // first is told apart.
  last_dropped_ = now;
  return first ? NotificationFate::dropped_first : NotificationFate::dropped;
}

}  // namespace shell
