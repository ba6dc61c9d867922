#include "user_actions.hpp"

namespace shell {

void UserActions::pressed(std::uint32_t time) {
  if (time != 0 && last_time_ == time) return;
  last_time_ = time;
  ++presses_;
}

bool UserActions::take(UserAllowance what, Time now) {
  Spent& spent = this->spent(what);
  const bool quiet = !spent.last_request || now - *spent.last_request >= quiet_gap;
  spent.last_request = now;
  if (spent.press >= presses_ && !quiet) return false;
  spent.press = presses_;
  return true;
}

}  // namespace shell
