#pragma once
// How the shell tells the application's own pages from web sites, by address
// alone.
#include <string>
#include <string_view>

#include "shell/shell_names.hpp"

namespace shell {

// A window definition's url: an absolute web address stays as it is;
// anything else is a path of the asset store under `asset_origin`.
struct WindowAddress {
  std::string address;
  bool asset_page = false;
};
WindowAddress window_address(std::string_view url, std::string_view asset_origin);

// The address's scheme in lower case (schemes are case-insensitive); empty
// when it has none.
std::string address_scheme(std::string_view address);

// Whether a window may go to `address` within itself: one showing the
// application's own pages goes anywhere its pages lead; one opened on a web
// site (`site_address`) never turns into one of the application's pages or
// local files, whatever the site asks or the user drops on it; only a site
// that is itself a local file goes on to other files.
bool navigation_allowed(const ShellNames& names, bool shows_assets, std::string_view address,
                        std::string_view site_address);

}  // namespace shell
