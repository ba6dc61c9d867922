#pragma once
// The script that tells a site window which link the person followed in its
// page. The engine refuses some links (a port of another protocol) inside the
// page's process without a word to the window: knowing the link lets the
// window say so.
#include <string>
#include <string_view>

namespace shell {

// Runs in a script world of its own, so the page can neither see nor
// silence it, and posts the address of each link followed in the same
// window (a plain click the page let through) to the message channel
// `channel`, which must be a JavaScript identifier.
std::string link_click_script(std::string_view channel);

}  // namespace shell
