/*
 * Fills in the shared notice page with fixed wording; just the two addresses vary, and
 * notice_page_html() produces the page from them.
 */
#include "stopped_page.hpp"

#include "notice_page.hpp"

namespace shell {

std::string stopped_page_html(const std::string& address, const std::string& reload_address) {
  return notice_page_html(
      {.heading = "The page stopped working",
       .lines = {"It stopped several times in a short while, so it is not loaded again on its own."},
       .address = address,
       .action_label = "Reload",
       .action_address = reload_address});
}

}  // namespace shell
