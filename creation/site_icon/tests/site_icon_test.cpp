/*
 * Runs find_site_icon against a web site held in a map, so that no network is needed and the
 * requests it makes can be checked as closely as its result. A test builds page, manifest and
 * picture bodies, stores them in a FakeSite under their full addresses and hands over the site's
 * fetch(); afterwards it compares the result and the record of requests left in the site. The
 * first test covers which picture is taken, the second the reason given when there is none, the
 * third the byte limit passed with each request.
 */
#include "creation/site_icon/site_icon.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pictures.hpp"

namespace vellmark::site_icon {
namespace {

using testing::ico;
using testing::png;

struct Answer {
  // Not explicit, so that the tables can write {png(180)} or {png(200), 404}; a bare body means
  // status 200 and no redirect.
  Answer(std::string body, long status = 200, std::string moved_to = {})
      : body(std::move(body)), status(status), moved_to(std::move(moved_to)) {}
  std::string body;
  long status;
  std::string moved_to;  // the address after redirects, when it differs
};

// A web site in a map: unknown addresses cannot be reached; each fetch is
// recorded with the limit it was given, and a body past it is refused.
struct FakeSite {
  // Matched as exact strings, so a key must be spelled the way find_site_icon resolves the
  // address.
  std::map<std::string, Answer> answers;
  std::vector<std::pair<std::string, std::size_t>> fetched;

  // The returned function holds a pointer to this site, so the site must outlive it and stay where
  // it is.
  Fetch fetch() {
    return [this](const std::string& url, std::size_t limit) -> Result<Fetched> {
      // Recorded before the lookup, so failed attempts count too: /gone.png is among the expected
      // requests although the map has no answer for it.
      fetched.emplace_back(url, limit);
      const auto found = answers.find(url);
      // The expected reasons further down quote this text word for word.
      if (found == answers.end()) return Error{"Couldn't connect to server"};
      const Answer& answer = found->second;
      // A body of exactly the limit still passes. The check comes before the status is handed
      // over, so an overlong body is an error whatever its status.
      if (answer.body.size() > limit) return Error{"the answer is longer than " + std::to_string(limit) + " bytes"};
      // An error status is still a successful fetch here; rejecting a 404 or 503 is left to the
      // code under test.
      return Fetched{answer.status, answer.moved_to.empty() ? url : answer.moved_to, answer.body};
    };
  }
  std::vector<std::string> urls() const {
    std::vector<std::string> out;
    for (const auto& [url, limit] : fetched) out.push_back(url);
    return out;
  }
};

// The same length, with the compressed pixel data overwritten.
std::string damaged(std::string png) {
  // The picture must hold an IDAT chunk. The header stands before it and stays intact, so the
  // declared size still reads well and the fault shows only in the pixel data.
  const std::size_t data = png.find("IDAT");
  // Skips the four letters of the chunk type and overwrites at most 36 bytes. The last 16 bytes of
  // the file are kept: a four-byte checksum and the 12-byte IEND chunk.
  for (std::size_t i = data + 4; i < data + 40 && i + 16 < png.size(); ++i) png[i] = '\xff';
  return png;
}

// The head goes in as it is; page("") gives a readable page that declares no icon.
std::string page(const std::string& head) { return "<html><head>" + head + "</head><body>Hi</body></html>"; }

TEST(FindSiteIcon, PicksTheFirstUsablePictureInOrder) {
  struct Case {
    std::string name;
    std::map<std::string, Answer> site;  // the page is http://s.test/
    std::optional<std::string> picked;   // the address of the picture taken; nothing for none
    // The complete list in order, the page included. It ends at the picture taken, so a request
    // made after a usable picture was found fails the case.
    std::vector<std::string> fetched;
  };
  const std::string root = "http://s.test/";
  const std::string manifest_link = R"(<link rel="manifest" href="/m.json">)";
  const std::vector<Case> cases = {
      {"a manifest icon before a smaller touch icon",
       {{root, {page(manifest_link + R"(<link rel="apple-touch-icon" sizes="180x180" href="/t.png">)")}},
        {root + "m.json", {R"({"icons":[{"src":"icons/512.png","sizes":"512x512"}]})"}},
        {root + "icons/512.png", {png(512)}},
        {root + "t.png", {png(180)}}},
       root + "icons/512.png",
       {root, root + "m.json", root + "icons/512.png"}},
      {"a larger PNG link before the manifest's icon",
       {{root, {page(manifest_link + R"(<link rel="icon" sizes="1024x1024" href="/big.png">)")}},
        {root + "m.json", {R"({"icons":[{"src":"/m.png","sizes":"512x512"}]})"}},
        {root + "big.png", {png(1024)}},
        {root + "m.png", {png(512)}}},
       root + "big.png",
       {root, root + "m.json", root + "big.png"}},
      {"declared large, but not a PNG, too small, not square or missing",
       {{root, {page(R"(<link rel="icon" sizes="512x512" href="/html.png">
                <link rel="icon" sizes="400x400" href="/small.png">
                <link rel="icon" sizes="300x300" href="/wide.png">
                <link rel="icon" sizes="256x256" href="/gone.png">
                <link rel="icon" sizes="200x200" href="/error.png">
                <link rel="apple-touch-icon" href="/t.png">)")}},
        {root + "html.png", {"<html>Not here</html>"}},
        {root + "small.png", {png(64)}},
        {root + "wide.png", {png(300, 200)}},
        {root + "error.png", {png(200), 404}},
        {root + "t.png", {png(180)}}},
       root + "t.png",
       {root, root + "html.png", root + "small.png", root + "wide.png", root + "gone.png", root + "error.png",
        root + "t.png"}},
      {"a PNG whose header is fine and whose data is cut or damaged",
       {{root, {page(R"(<link rel="icon" sizes="512x512" href="/cut.png">
                <link rel="icon" sizes="256x256" href="/bad.png">
                <link rel="apple-touch-icon" href="/t.png">)")}},
        {root + "cut.png", {png(512).substr(0, 60)}},
        {root + "bad.png", {damaged(png(256))}},
        {root + "t.png", {png(180)}}},
       root + "t.png",
       {root, root + "cut.png", root + "bad.png", root + "t.png"}},
      {"an ICO file whose largest PNG is damaged: the next one in it",
       {{root, {page("")}}, {root + "favicon.ico", {ico({png(128), damaged(png(256)), png(32)})}}},
       root + "favicon.ico",
       {root, root + "favicon.ico"}},
      {"an ICO file that holds a large PNG",
       {{root, {page("")}}, {root + "favicon.ico", {ico({png(32), png(256)})}}},
       root + "favicon.ico",
       {root, root + "favicon.ico"}},
      {"a favicon too small",
       {{root, {page("")}}, {root + "favicon.ico", {ico({png(32)})}}},
       std::nullopt,
       {root, root + "favicon.ico"}},
      {"a manifest that cannot be read leaves the page's links",
       {{root, {page(manifest_link + R"(<link rel="apple-touch-icon" href="/t.png">)")}},
        {root + "m.json", {"{}", 500}},
        {root + "t.png", {png(180)}}},
       root + "t.png",
       {root, root + "m.json", root + "t.png"}},
      {"the page answers with an error",
       {{root, {page(R"(<link rel="icon" href="/i.png">)"), 404}}},
       std::nullopt,
       {root}},
      {"the page cannot be reached", {}, std::nullopt, {root}},
      {"links resolve where the redirects ended",
       {{root, {page(manifest_link + R"(<link rel="icon" href="i.png">)"), 200, "https://www.s.test/app/"}},
        {"https://www.s.test/m.json", {R"({"icons":[{"src":"m.png"}]})", 200, "https://cdn.s.test/pwa/m.json"}},
        {"https://cdn.s.test/pwa/m.png", {png(150, 140)}},
        {"https://www.s.test/app/i.png", {png(128)}}},
       "https://www.s.test/app/i.png",
       {root, "https://www.s.test/m.json", "https://cdn.s.test/pwa/m.png", "https://www.s.test/app/i.png"}},
      {"a page on https takes nothing from plain http",
       {{root,
         {page(R"(<link rel="manifest" href="http://s.test/m.json">
                <link rel="icon" sizes="512x512" href="http://s.test/i.png">)"),
          200, "https://s.test/"}},
        {"https://s.test/favicon.ico", {png(256)}}},
       "https://s.test/favicon.ico",
       {root, "https://s.test/favicon.ico"}},
  };
  for (const Case& c : cases) {
    // A new site for each case, so its record starts empty; the answers are copied, and c.site
    // stays available for the checks below.
    FakeSite site{c.site, {}};
    const auto found = find_site_icon(root, site.fetch());
    EXPECT_EQ(found ? std::optional(found->url) : std::nullopt, c.picked) << c.name;
    // The body is looked up by the reported address, which works because no case redirects a
    // picture; at() throws for an address the map lacks.
    if (found) {
      // The picture itself, or for an ICO file the PNG inside it.
      EXPECT_NE(c.site.at(found->url).body.find(found->png), std::string::npos) << c.name;
      // Needed beside the search above, which an empty string would pass. It also shows that an
      // ICO file was unpacked, since such a file starts with zero bytes and not with this
      // signature.
      EXPECT_EQ(found->png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << c.name;
      EXPECT_GE(found->side, min_icon_side) << c.name;
    }
    EXPECT_EQ(site.urls(), c.fetched) << c.name;
  }
}

TEST(FindSiteIcon, SaysWhyNothingIsUsable) {
  struct Case {
    std::string name;
    std::map<std::string, Answer> site;
    std::string reason;
  };
  const std::string root = "http://s.test/";
  // The reason depends on how far the search got. In "declared icons fail" the 64 pixel picture
  // did arrive, so the message speaks of its shape and size although /favicon.ico is unreachable.
  // In the last case nothing arrives: /a.png and /favicon.ico are unreachable and /b.png answers
  // 403, which makes the 3 in the message.
  const std::vector<Case> cases = {
      {"unreachable", {}, "the page could not be read: Couldn't connect to server"},
      {"error page", {{root, {"", 503}}}, "the page could not be read: it answered with status 503"},
      {"redirect without a target", {{root, {"", 302}}}, "the page could not be read: it answered with status 302"},
      {"nothing declared",
       {{root, {page("")}}},
       "the page declares no PNG icon, and /favicon.ico holds no square PNG of 128 pixels or more"},
      {"declared icons fail",
       {{root, {page(R"(<link rel="icon" href="/a.png">)")}}, {root + "a.png", {png(64)}}},
       "none of the icons tried is a square PNG of 128 pixels or more"},
      {"declared icons cannot be fetched",
       {{root, {page(R"(<link rel="icon" href="/a.png"><link rel="apple-touch-icon" href="/b.png">)")}},
        {root + "b.png", {"", 403}}},
       "none of the 3 icons tried could be fetched: Couldn't connect to server"},
  };
  for (const Case& c : cases) {
    FakeSite site{c.site, {}};
    const auto found = find_site_icon(root, site.fetch());
    // Stops the whole test, since error() below has a meaning only when nothing was found.
    ASSERT_FALSE(found) << c.name;
    EXPECT_EQ(found.error(), c.reason) << c.name;
  }
}

// Each kind of answer is read up to its own limit; a picture past its limit
// is passed over like any unusable one.
TEST(FindSiteIcon, EachFetchHasTheLimitOfItsKind) {
  const std::string root = "http://s.test/";
  std::string huge = png(512);
  // One byte past the limit, the smallest size that is refused. Its declared 512 pixels put it
  // ahead of /t.png, so the search has to get over the refusal to succeed.
  huge.resize(icon_limit_bytes + 1, 'x');
  FakeSite site{{{root, {page(R"(<link rel="manifest" href="/m.json"><link rel="icon" href="/t.png">)")}},
                 {root + "m.json", {R"({"icons":[{"src":"/huge.png","sizes":"512x512"}]})"}},
                 {root + "huge.png", {huge}},
                 {root + "t.png", {png(128)}}},
                {}};
  const auto found = find_site_icon(root, site.fetch());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->url, root + "t.png");
  // The refused picture is listed as well, with the same limit as the one taken.
  const std::vector<std::pair<std::string, std::size_t>> expected = {{root, page_limit_bytes},
                                                                     {root + "m.json", manifest_limit_bytes},
                                                                     {root + "huge.png", icon_limit_bytes},
                                                                     {root + "t.png", icon_limit_bytes}};
  EXPECT_EQ(site.fetched, expected);
}

}  // namespace
}  // namespace vellmark::site_icon
