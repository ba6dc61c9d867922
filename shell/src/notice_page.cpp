#include "notice_page.hpp"

#include "common/markup_escape.hpp"

namespace shell {

namespace {

// The policy forbids every script and every load, should anything in the
// texts slip past the escaping; the styles are the page's own.
constexpr const char* head = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'">
<title>@TITLE@</title>
<style>
  html { height: 100%; }
  body { min-height: 100%; margin: 0; display: flex; align-items: center; justify-content: center;
         font: 15px/1.5 sans-serif; color: #222; background: #f3f3f3; }
  main { max-width: 34em; padding: 2em; text-align: center; }
  h1 { font-size: 1.4em; font-weight: 600; margin: 0 0 .5em; }
  .address { color: #666; overflow-wrap: anywhere; }
  #reload { display: inline-block; margin-top: 1em; padding: .5em 2em; border-radius: 4px;
            background: #2f6fd6; color: #fff; text-decoration: none; }
</style>
</head>
<body>
<main>
)HTML";

constexpr const char* tail = R"HTML(</main>
</body>
</html>
)HTML";

}  // namespace

std::string notice_page_html(const NoticePage& page) {
  using vellmark::escape_markup;
  std::string html = head;
  // Only the fixed part holds the mark, so nothing in a text is taken for it.
  const std::string mark = "@TITLE@";
  html.replace(html.find(mark), mark.size(), escape_markup(page.heading));
  html += "<h1>" + escape_markup(page.heading) + "</h1>\n";
  for (const auto& line : page.lines) html += "<p>" + escape_markup(line) + "</p>\n";
  html += "<p class=\"address\">" + escape_markup(page.address) + "</p>\n";
  if (!page.action_label.empty()) {
    html += "<a id=\"reload\" href=\"" + escape_markup(page.action_address) + "\">" + escape_markup(page.action_label) +
            "</a>\n";
  }
  return html + tail;
}

}  // namespace shell
