/*
 * Turns a window's size, flags and zoom into key-file text and back. read() treats a value it
 * cannot parse as absent and uses the default, while text the key-file parser rejects comes back
 * as an error. Both directions pass zoom through usable_zoom(), and a size counts only when both
 * sides are above 0.
 */
#include "site_window/window_state.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/key_file.hpp"
#include "site_window/browser_keys.hpp"

namespace shell {

namespace {

constexpr const char* group_name = "window";
constexpr int smallest_side = 200;
constexpr int largest_side = 16384;

// The whole text must be the number: "800px" stops from_chars early and counts as no value.
std::optional<long> whole_number(const std::string* text) {
  if (!text) return std::nullopt;
  long value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

std::optional<bool> truth(const std::string* text) {
  if (!text) return std::nullopt;
  if (*text == "true") return true;
  if (*text == "false") return false;
  return std::nullopt;
}

// Built from integers so the separator is a dot whatever the locale, as from_chars in read()
// needs. 1.1 gives 110 hundredths and "1.10"; 1.05 needs the padding zero, or it would read "1.5".
std::string zoom_text(double zoom) {
  // Two decimals are all a step has.
  const long hundredths = std::lround(zoom * 100);
  return std::to_string(hundredths / 100) + "." + (hundredths % 100 < 10 ? "0" : "") + std::to_string(hundredths % 100);
}

}  // namespace

Result<WindowState> WindowState::read(std::string_view text) {
  auto file = vellmark::parse_key_file(text);
  if (!file) return Error{file.error()};
  WindowState state;
  for (const auto& group : *file) {
    if (group.name != group_name) continue;
    if (auto width = whole_number(group.find("width"))) {
      // Clamped while still a long, since narrowing first could turn a huge number into an
      // ordinary-looking one.
      state.width = static_cast<int>(std::clamp<long>(*width, smallest_side, largest_side));
    }
    if (auto height = whole_number(group.find("height"))) {
      state.height = static_cast<int>(std::clamp<long>(*height, smallest_side, largest_side));
    }
    if (state.width == 0 || state.height == 0) state.width = state.height = 0;  // a size is both or neither
    state.maximized = truth(group.find("maximized")).value_or(false);
    state.fullscreen = truth(group.find("fullscreen")).value_or(false);
    if (const std::string* zoom = group.find("zoom")) {
      double value = 0;
      const auto [end, error] = std::from_chars(zoom->data(), zoom->data() + zoom->size(), value);
      state.zoom = error == std::errc() && end == zoom->data() + zoom->size() ? usable_zoom(value) : 1.0;
    }
  }
  return state;
}

WindowState WindowState::within(int area_width, int area_height) const {
  WindowState fitted = *this;
  if (width <= 0 || height <= 0 || area_width <= 0 || area_height <= 0) return fitted;
  // Each side is capped on its own, so 1600x900 in a 1280x1000 area becomes 1280x900; a smaller
  // window is not enlarged.
  fitted.width = std::min(width, area_width);
  fitted.height = std::min(height, area_height);
  return fitted;
}

std::string WindowState::write() const {
  vellmark::KeyFileGroup group{group_name, {}};
  if (width > 0 && height > 0) {
    group.entries.emplace_back("width", std::to_string(width));
    group.entries.emplace_back("height", std::to_string(height));
  }
  group.entries.emplace_back("maximized", maximized ? "true" : "false");
  group.entries.emplace_back("fullscreen", fullscreen ? "true" : "false");
  group.entries.emplace_back("zoom", zoom_text(usable_zoom(zoom)));
  return vellmark::write_key_file({group});
}

}  // namespace shell
