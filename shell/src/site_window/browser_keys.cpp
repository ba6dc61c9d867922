/*
 * Maps key presses to browser commands and works out the next zoom level and the match the find
 * bar shows. Zoom moves along one ascending table, whose ends also limit a kept level. FindMatches
 * takes results and counts in either order and keeps its index at 1 or more whenever its count is
 * above 0, which step() relies on.
 */
#include "site_window/browser_keys.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace shell {

namespace {

constexpr std::array<double, 13> zoom_steps{0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

bool is_any(std::string_view key, std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    if (key == name) return true;
  }
  return false;
}

}  // namespace

std::optional<BrowserKey> browser_key(const KeyPress& press) {
  const std::string_view key = press.key;
  if (press.alt && !press.control && !press.shift) {
    if (is_any(key, {"Left", "KP_Left"})) return BrowserKey::Back;
    if (is_any(key, {"Right", "KP_Right"})) return BrowserKey::Forward;
    return std::nullopt;
  }
  if (press.alt) return std::nullopt;
  if (!press.control) {
    if (key == "F5") return press.shift ? BrowserKey::ReloadBypassingCache : BrowserKey::Reload;
    return std::nullopt;
  }
  // Ctrl+plus is Ctrl+Shift+= on most layouts: the shift says nothing there.
  if (is_any(key, {"plus", "equal", "KP_Add"})) return BrowserKey::ZoomIn;
  if (is_any(key, {"minus", "underscore", "KP_Subtract"})) return BrowserKey::ZoomOut;
  if (press.shift) {
    if (key == "r" || key == "F5") return BrowserKey::ReloadBypassingCache;
    return std::nullopt;
  }
  // KP_Insert is the keypad's 0 with Num Lock off.
  if (is_any(key, {"0", "KP_0", "KP_Insert"})) return BrowserKey::ZoomReset;
  if (key == "f") return BrowserKey::Find;
  if (key == "p") return BrowserKey::Print;
  if (key == "r" || key == "F5") return BrowserKey::Reload;
  return std::nullopt;
}

double zoom_step(double level, bool in) {
  // Halfway between steps counts as the nearer one, so a kept level between
  // steps moves to the next one the user expects.
  constexpr double close = 0.001;
  // From 1.0, in gives 1.1; from 0.95, out gives 0.9. The margin stops a level that rounding left
  // just off a step from moving to that same step.
  if (in) {
    for (double step : zoom_steps) {
      if (step > level + close) return step;
    }
    return zoom_steps.back();
  }
  const auto below =
      std::find_if(zoom_steps.rbegin(), zoom_steps.rend(), [&](double step) { return step < level - close; });
  return below != zoom_steps.rend() ? *below : zoom_steps.front();
}

double usable_zoom(double level) {
  // NaN would pass through clamp unchanged, so it is caught here; a level of 0.1 goes on and
  // becomes 0.3.
  if (!std::isfinite(level) || level <= 0) return 1.0;
  return std::clamp(level, zoom_steps.front(), zoom_steps.back());
}

std::string find_status(unsigned current, unsigned count, bool searched) {
  if (!searched) return "";
  if (count == 0) return "No matches";
  return std::to_string(current) + " of " + std::to_string(count);
}

bool FindMatches::step(bool forward) {
  if (count_ == 0) return false;
  // With 12 matches, next from 12 gives 12 % 12 + 1 = 1, and previous from 1 gives 11 % 12 + 1 =
  // 12. Adding count_ before taking 2 keeps the unsigned sum from wrapping.
  index_ = forward ? index_ % count_ + 1 : (index_ + count_ - 2) % count_ + 1;
  return true;
}

void FindMatches::found(unsigned count) {
  // The results of next and previous were counted when they were asked for.
  if (index_ != 0) return;
  index_ = 1;
  if (count > 0 && count_ == 0) count_ = count;
}

void FindMatches::counted(unsigned count) {
  count_ = count;
  if (count > 0 && index_ == 0) index_ = 1;
}

}  // namespace shell
