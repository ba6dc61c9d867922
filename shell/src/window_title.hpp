#pragma once
// The titles the desktop's window switcher shows for a program's windows.
#include <string>
#include <string_view>

namespace shell {

// Page titles longer than this many bytes are cut: a site's title is
// outside input, and no switcher shows more.
inline constexpr std::size_t longest_window_title = 200;

// The title of a window that a page opened: its page's own title and the
// program's name ("Notebook — Jupyter"), the name alone while the page has
// none or has the name itself. Line breaks, tabs and runs of spaces become
// one space, other control characters and bytes that are not UTF-8 go, and
// a long title is cut at a character's edge.
std::string opened_window_title(std::string_view page_title, std::string_view app_name);

}  // namespace shell
