#pragma once
// The keys a browser tab answers that a page left alone, and the zoom
// steps they move through.
#include <optional>
#include <string>
#include <string_view>

namespace shell {

enum class BrowserKey { Find, ZoomIn, ZoomOut, ZoomReset, Print, Reload, ReloadBypassingCache, Back, Forward };

struct KeyPress {
  std::string_view key;  // the key's name as the toolkit gives it, lower case: "f", "plus", "F5", "Left"
  bool control = false;
  bool shift = false;
  bool alt = false;
};

// Ctrl+F, Ctrl+plus / Ctrl+minus / Ctrl+0 (keypad too), Ctrl+P, F5 and
// Ctrl+R (Shift: without the cache), Alt+Left and Alt+Right. Nothing for
// any other key or modifier.
std::optional<BrowserKey> browser_key(const KeyPress& press);

// The zoom level one step in or out from `level` (1.0 is 100 %), along
// the steps browsers use, from 30 % to 300 %.
double zoom_step(double level, bool in);
// A kept zoom level brought onto the steps' range; 1.0 for nonsense.
double usable_zoom(double level);

// "3 of 12" for the find bar, "No matches" when there are none, "" for
// nothing searched.
std::string find_status(unsigned current, unsigned count, bool searched);

// Which match the find bar shows (from 1; 0 for none yet) of how many, as
// the engine's answers come: a search's first result shows its first
// match, the count may come before or after it, and next and previous go
// round.
class FindMatches {
 public:
  unsigned index() const { return index_; }
  unsigned count() const { return count_; }
  // New text searched, or none.
  void start() { index_ = count_ = 0; }
  // Next (forward) or previous: false, and nothing moves, with no matches.
  bool step(bool forward);
  void found(unsigned count);
  void not_found() { start(); }
  void counted(unsigned count);

 private:
  unsigned index_ = 0;
  unsigned count_ = 0;
};

}  // namespace shell
