#pragma once
// The notice a window shows when its page kept failing (shell/src/page_recovery.hpp):
// the program's own words and a Reload link, nothing of the site's.
#include <string>

namespace shell {

// The notice in place of the page at `address`. It runs no script and loads
// nothing from anywhere. Its Reload link leads to `reload_address`, which the
// window acts on only when the user follows it from the notice; no page of a
// site can reach it.
std::string stopped_page_html(const std::string& address, const std::string& reload_address);

}  // namespace shell
