#include "download_windows.hpp"

#include <algorithm>

namespace shell {

PopupShowing popup_showing(const PopupProgress& progress) {
  if (progress.became_download && !progress.page_shown) return PopupShowing::Close;
  if (!progress.ready) return PopupShowing::Wait;
  if (progress.page_shown || progress.load_failed) return PopupShowing::Show;
  if (progress.held >= popup_wait_longest) return PopupShowing::Show;
  if (!progress.loading && progress.held >= popup_wait_idle) return PopupShowing::Show;
  return PopupShowing::Wait;
}

namespace {

const WindowPlace* find(const std::vector<WindowPlace>& windows, const std::string& label) {
  auto it = std::find_if(windows.begin(), windows.end(), [&](const WindowPlace& w) { return w.label == label; });
  return it == windows.end() ? nullptr : &*it;
}

// Whether `window` goes when `going` does, or is going already: it, or the
// window it was opened from (directly or through other pop-ups), is `going`
// or closing.
bool goes_with(const std::vector<WindowPlace>& windows, const WindowPlace& window, const std::string& going) {
  const WindowPlace* step = &window;
  // Bounded by the list's size, so that a loop of openers cannot hang.
  for (std::size_t hops = 0; step && hops <= windows.size(); ++hops) {
    if (step->label == going || step->closing) return true;
    if (step->opener.empty()) return false;
    step = find(windows, step->opener);
  }
  return false;
}

}  // namespace

std::string download_heir(const std::vector<WindowPlace>& windows, const std::string& going, const std::string& main) {
  auto stays = [&](const WindowPlace* window) { return window && !goes_with(windows, *window, going); };
  const WindowPlace* leaving = find(windows, going);
  if (leaving && !leaving->opener.empty()) {
    if (const WindowPlace* opener = find(windows, leaving->opener); stays(opener)) return opener->label;
  }
  if (const WindowPlace* first = find(windows, main); stays(first)) return first->label;
  for (const auto& window : windows) {
    if (stays(&window)) return window.label;
  }
  return {};
}

}  // namespace shell
