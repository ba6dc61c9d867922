#include "shell/stopped_page.hpp"

#include "common/markup_escape.hpp"

namespace shell {

namespace {

// The policy forbids every script and every load, should anything in the
// address slip past the escaping; the styles are the page's own.
constexpr const char* page = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'">
<title>The page stopped working</title>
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
<h1>The page stopped working</h1>
<p>It stopped several times in a short while, so it is not loaded again on its own.</p>
<p class="address">@ADDRESS@</p>
<a id="reload" href="@RELOAD@">Reload</a>
</main>
</body>
</html>
)HTML";

void replace(std::string& text, const std::string& mark, const std::string& with) {
  text.replace(text.find(mark), mark.size(), with);
}

}  // namespace

std::string stopped_page_html(const std::string& address, const std::string& reload_address) {
  std::string html = page;
  // The address goes in last, so that nothing in it is taken for a mark.
  replace(html, "@RELOAD@", vellmark::escape_markup(reload_address));
  replace(html, "@ADDRESS@", vellmark::escape_markup(address));
  return html;
}

}  // namespace shell
