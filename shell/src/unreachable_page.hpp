#pragma once
// The notice a site window shows when its site cannot be reached.
#include <string>

#include "load_failure.hpp"

namespace shell {

// `app_name` names the program in the heading; `address` is the page that
// failed. A failure that may pass gets a Try Again link to `try_again_address`
// and a word that the window keeps trying; a refused certificate gets neither.
std::string unreachable_page_html(const std::string& app_name, const std::string& address, const LoadFailure& failure,
                                  const std::string& try_again_address);

}  // namespace shell
