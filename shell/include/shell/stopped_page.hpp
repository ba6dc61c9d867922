#pragma once
// The notice a window shows when its page kept failing (shell/page_recovery.hpp):
// the program's own words and a Reload link, nothing of the site's.
#include <string>

namespace shell {

// Where the notice's Reload link leads. The window acts on it only when the
// user follows it from the notice; no page of a site can reach it.
inline constexpr const char* reload_action_address = "vellmark-action:reload";

// The notice in place of the page at `address`. It runs no script and loads
// nothing from anywhere.
std::string stopped_page_html(const std::string& address);

// `text` with the characters that mean something in HTML written as
// character references: safe in element content and in quoted attributes.
std::string html_escape(const std::string& text);

}  // namespace shell
