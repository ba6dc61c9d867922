/*
 * Words the notice for a failed load, choosing between two texts by failure.retries, and leaves
 * the markup to notice_page_html().
 */
#include "unreachable_page.hpp"

#include "notice_page.hpp"

namespace shell {

std::string unreachable_page_html(const std::string& app_name, const std::string& address, const LoadFailure& failure,
                                  const std::string& try_again_address) {
  // An empty name still gives a full heading, such as "The app cannot reach its site".
  const std::string name = app_name.empty() ? std::string("The app") : app_name;
  NoticePage page;
  page.address = address;
  if (failure.retries) {
    page.heading = name + " cannot reach its site";
    page.lines = {failure.what, "It tries again by itself, and as soon as the network comes back."};
    page.action_label = "Try Again";
    page.action_address = try_again_address;
  } else {
    // Nothing the user can do here makes the certificate good: no link past it.
    page.heading = name + " did not open its site";
    // The action fields are not set in this case, so no link text or address is passed on.
    page.lines = {failure.what, "The connection could not be trusted, so the page was not loaded."};
  }
  return notice_page_html(page);
}

}  // namespace shell
