#pragma once
// Which window a download belongs to. A download outlives the window that
// started it: a blank window a page opened only to fetch a file closes as
// soon as the file turns out to be a download, and a window that closes
// hands its running downloads to a window that stays.
#include <chrono>
#include <string>
#include <vector>

namespace shell {

// What a window opened by a page has come to, to know when it goes on screen.
struct PopupProgress {
  bool ready = false;                 // the engine says it may be shown
  bool page_shown = false;            // a page other than the blank start arrived
  bool load_failed = false;           // its navigation failed: the error is to be seen
  bool became_download = false;       // its first navigation turned into a download
  bool loading = false;               // a navigation is under way
  std::chrono::milliseconds held{0};  // since the engine said it may be shown
};

enum class PopupShowing { Wait, Show, Close };

// The engine says a new window is ready before anything is in it. One whose
// first navigation turns into a download has nothing to show, so it is held
// off screen until a page arrives, the navigation fails, or it has been held
// for popup_wait_idle with no navigation under way (a page that writes
// into the blank window itself) or popup_wait_longest in all (a slow site
// still gets its window). A window that became a download closes.
PopupShowing popup_showing(const PopupProgress& progress);

inline constexpr std::chrono::milliseconds popup_wait_idle{300};
inline constexpr std::chrono::milliseconds popup_wait_longest{2000};

struct WindowPlace {
  std::string label;
  std::string opener;  // the label of the window whose page opened it; empty for the program's own
  bool closing = false;
};

// The window that takes over the downloads of `going` as it closes: its
// opener, else the main window, else the first window that stays. Windows
// already closing take nothing, nor do those that go with it or with a
// closing window (the windows their pages opened, and theirs). Empty when
// no window stays.
std::string download_heir(const std::vector<WindowPlace>& windows, const std::string& going, const std::string& main);

}  // namespace shell
