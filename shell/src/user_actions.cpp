/*
 * Lets a window through when presses_ has grown since the last one or requests have been quiet for
 * a second; doing so spends all presses so far.
 */
#include "user_actions.hpp"

namespace shell {

void UserActions::pressed(std::uint32_t time) {
  if (time != 0 && last_time_ == time) return;
  last_time_ = time;
  ++presses_;
}

bool UserActions::take_window(Time now) {
  const bool quiet = !last_request_ || now - *last_request_ >= quiet_gap;
  last_request_ = now;
  if (spent_press_ >= presses_ && !quiet) return false;
  spent_press_ = presses_;
  return true;
}

}  // namespace shell
