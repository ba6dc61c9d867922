#pragma once
// The pages a window shows in place of a site's, in the program's own words
// (the page that stopped working, the site that cannot be reached): nothing
// of the site's, no script, nothing loaded from anywhere.
#include <string>
#include <vector>

namespace shell {

struct NoticePage {
  std::string heading;             // also the document's title
  std::vector<std::string> lines;  // paragraphs of plain text
  std::string address;             // the page it stands in for, shown as text
  // The one link, to an action address that the window takes only from a
  // person's click on the notice; none when `action_label` is empty.
  std::string action_label;
  std::string action_address;
};

// Every text is escaped; the action address too, as it goes into an attribute.
std::string notice_page_html(const NoticePage& page);

}  // namespace shell
