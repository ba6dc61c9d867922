#pragma once
// What a site may do once per action of the user. The engine marks every
// window.open and download made while a click's handler runs as the user's,
// however many the handler makes; a browser tab lets one click open one
// window. So each press the program's windows receive lets through one new
// window. Input that reaches the page without passing the
// window (an automation's clicks) is not seen here: a request the engine
// calls the user's, after a quiet gap with no such request, counts as a
// press of its own, while a burst of them stays one.
#include <chrono>
#include <cstdint>
#include <optional>

namespace shell {

class UserActions {
 public:
  using Time = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds quiet_gap{1000};

  // A mouse button or key pressed in one of the program's windows, with the
  // event's time (0 when unknown). A press handed on more than once (the
  // page declined a key and the window takes it again) keeps its time and
  // counts once.
  void pressed(std::uint32_t time);
  // Whether a new window that the engine calls the user's may open now,
  // spending the press; every request counts towards the burst it is part of.
  bool take_window(Time now);

 private:
  std::uint64_t presses_ = 0;
  std::optional<std::uint32_t> last_time_;
  std::uint64_t spent_press_ = 0;  // the press that let the last window through
  std::optional<Time> last_request_;
};

}  // namespace shell
