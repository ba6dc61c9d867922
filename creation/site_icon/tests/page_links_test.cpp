/*
 * Feeds pages to read_page_links and compares the links it finds. The first test puts fragments
 * into the head of a sound page and checks manifest and icons; the second passes whole texts,
 * broken or not HTML at all, and checks the icons alone. The two use different page addresses,
 * which the expected addresses follow.
 */
#include "creation/site_icon/page_links.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "candidate_printing.hpp"

namespace vellmark::site_icon {

namespace {

constexpr auto apple = Origin::apple_touch_icon;
constexpr auto link = Origin::png_link;

// Each row holds only the markup under test; the loop at the end wraps it into a page.
TEST(PageLinks, IconAndManifestLinks) {
  struct Case {
    std::string name;
    std::string head;  // inside <head>
    std::optional<std::string> manifest;
    std::vector<IconCandidate> icons;
  };
  // The sizes "16x16 256x256 32x32" give 256, the largest, and "512x256" gives its shorter side,
  // also 256. "0x0 big" gives 0, because a leading zero is refused and "big" has no x. "icon-ish"
  // is not taken for "icon", since words are compared whole. In the base row, i.png lands in /img/
  // of the other host, and "/m.json" at that host's root.
  const std::vector<Case> cases = {
      {"relative to the page's folder",
       R"(<link rel="apple-touch-icon" sizes="180x180" href="touch.png">)",
       std::nullopt,
       {{"https://example.com/app/touch.png", 180, apple}}},
      {"precomposed touch icon",
       R"(<link rel="apple-touch-icon-precomposed" href="/t.png">)",
       std::nullopt,
       {{"https://example.com/t.png", 0, apple}}},
      {"shortcut icon, any case",
       R"(<LINK REL="Shortcut ICON" TYPE=" Image/PNG " SIZES="192X192" HREF="/i.png">)",
       std::nullopt,
       {{"https://example.com/i.png", 192, link}}},
      {"an icon without a type",
       R"(<link rel=icon href=/a.png sizes="16x16 256x256 32x32">)",
       std::nullopt,
       {{"https://example.com/a.png", 256, link}}},
      {"icons of other types",
       R"(<link rel="icon" type="image/svg+xml" href="/a.svg">
          <link rel="icon" type="image/x-icon" href="/favicon.ico">
          <link rel="apple-touch-icon" type="image/jpeg" href="/t.jpg">)",
       std::nullopt,
       {}},
      {"sizes that say little",
       R"(<link rel="icon" sizes="any" href="/a.png">
          <link rel="icon" sizes="512x256" href="/b.png"><link rel="icon" sizes="0x0 big" href="/c.png">)",
       std::nullopt,
       {{"https://example.com/a.png", 0, link},
        {"https://example.com/b.png", 256, link},
        {"https://example.com/c.png", 0, link}}},
      {"other rels and no href",
       R"(<link rel="stylesheet" href="/s.css"><link rel="icon">
          <link rel="preload icon-ish" href="/p.png"><link href="/norel.png">)",
       std::nullopt,
       {}},
      {"addresses that are no web address",
       R"x(<link rel="icon" href="javascript:alert(1)">
          <link rel="icon" href="data:image/png;base64,AAAA"><link rel="icon" href="http://[bad/">)x",
       std::nullopt,
       {}},
      {"spaces around, a fragment, a scheme-relative link",
       "<link rel=icon href=\"\n /sp ace.png#x \"><link rel=icon href=\"//cdn.example.net/c.png\">",
       std::nullopt,
       {{"https://example.com/sp%20ace.png", 0, link}, {"https://cdn.example.net/c.png", 0, link}}},
      {"the first manifest only",
       R"(<link rel="manifest" href="site.webmanifest">
          <link rel="manifest" href="/other.json">)",
       "https://example.com/app/site.webmanifest",
       {}},
      {"the base element",
       R"(<base href="https://static.example.org/img/"><link rel="icon" href="i.png">
          <link rel="manifest" href="/m.json">)",
       "https://static.example.org/m.json",
       {{"https://static.example.org/img/i.png", 0, link}}},
  };
  for (const Case& c : cases) {
    const std::string html = "<!doctype html><html><head><title>t</title>" + c.head + "</head><body></body></html>";
    // The page lies in /app/, so "touch.png" resolves to /app/touch.png and "/t.png" to the root
    // of the site.
    const PageLinks links = read_page_links(html, "https://example.com/app/index.html");
    // Rows with nullopt also prove that no manifest was found where none was declared.
    EXPECT_EQ(links.manifest, c.manifest) << c.name;
    EXPECT_EQ(links.icons, c.icons) << c.name;
  }
}

// These texts go to the parser as they stand, with no sound page around them.
TEST(PageLinks, BrokenAndOddPagesAreReadAsABrowserWould) {
  struct Case {
    std::string name;
    std::string html;
    std::vector<IconCandidate> icons;
  };
  std::string deep = R"(<html><head><link rel="icon" href="/deep.png"></head><body>)";
  // The 5000 elements are never closed, so each one nests inside the one before.
  for (int i = 0; i < 5000; ++i) deep += "<div>";
  // The link inside a comment and the one inside a script are plain text to the parser, so no link
  // element comes of them. The PNG signature is given with its length of 10, because a plain
  // literal would end at the first zero byte.
  const std::vector<Case> cases = {
      {"no head or body tags", R"(<link rel="icon" href="/a.png"><p>text)", {{"http://site.test/a.png", 0, link}}},
      {"a link in the body, tags left open",
       R"(<html><head><title>x</title><body><div><p>
          <link rel="apple-touch-icon" href="b.png"><table><tr><td>)",
       {{"http://site.test/b.png", 0, apple}}},
      {"a link inside a comment or script",
       R"(<!-- <link rel="icon" href="/c.png"> -->
          <script>document.write('<link rel="icon" href="/s.png">')</script>)",
       {}},
      {"not HTML at all", std::string("\x89PNG\r\n\x1a\n\0\0", 10), {}},
      {"empty", "", {}},
      // Walked without recursion.
      {"very deep nesting", deep, {{"http://site.test/deep.png", 0, link}}},
  };
  for (const Case& c : cases) {
    // The page is at the root here, so "b.png" becomes /b.png.
    const PageLinks links = read_page_links(c.html, "http://site.test/");
    EXPECT_EQ(links.icons, c.icons) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::site_icon
