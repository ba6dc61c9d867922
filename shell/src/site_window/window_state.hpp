#pragma once
// How a window was when last closed, kept in the program's data folder so
// the next launch opens it the same way: its size, maximised or full
// screen, and the page's zoom. Position is the window manager's to choose.
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

struct WindowState {
  int width = 0;  // the window's size when it was neither maximised nor full screen
  int height = 0;
  bool maximized = false;
  bool fullscreen = false;
  double zoom = 1.0;

  bool operator==(const WindowState&) const = default;

  // A [window] group of the key-file layout. Values out of range are
  // brought into it (a size of at least 200 and at most 16384 pixels, a
  // zoom on the steps' range); keys this version does not know are passed
  // over; a file that is not of the layout is an error.
  static Result<WindowState> read(std::string_view text);
  std::string write() const;
  // The kept size made to fit a screen's work area of this size (a window
  // larger than the screen costs the memory of its whole surface); no size
  // stays none, and an area of no size changes nothing.
  WindowState within(int area_width, int area_height) const;
};

}  // namespace shell
