/*
 * Runs read_manifest_icons on short manifests and compares the full candidate lists. The rows
 * cover address resolution, the filters on purpose, type and source, the reading of sizes, and
 * texts that give no icons at all.
 */
#include "creation/site_icon/manifest_icons.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "candidate_printing.hpp"

namespace vellmark::site_icon {

namespace {

// Fills in the origin that every expected candidate here shares.
IconCandidate from_manifest(const std::string& url, std::uint32_t declared) {
  return {url, declared, Origin::manifest};
}

TEST(ManifestIcons, EntriesThatMayBeAPngForAnyUse) {
  struct Case {
    std::string name;
    std::string json;
    std::vector<IconCandidate> icons;
  };
  // Against the manifest in /pwa/, "icons/512.png" becomes /pwa/icons/512.png, while "/192.png"
  // starts from the root. The purpose 7 and the sizes 512 are numbers, not strings, so they count
  // as absent: e.png is kept, and c.png gets size 0. In the row of unusable sources, ok.png stands
  // last to show that bad entries before it do not end the reading.
  const std::vector<Case> cases = {
      {"sources resolve against the manifest",
       R"({"icons":[{"src":"icons/512.png","sizes":"512x512","type":"image/png"},{"src":"/192.png","sizes":"192x192"}]})",
       {from_manifest("https://cdn.example.com/pwa/icons/512.png", 512),
        from_manifest("https://cdn.example.com/192.png", 192)}},
      {"purposes",
       R"({"icons":[{"src":"a.png","purpose":"maskable"},{"src":"b.png","purpose":"maskable ANY"},
          {"src":"c.png","purpose":"monochrome"},{"src":"d.png","purpose":"any"},{"src":"e.png","purpose":7}]})",
       {from_manifest("https://cdn.example.com/pwa/b.png", 0), from_manifest("https://cdn.example.com/pwa/d.png", 0),
        from_manifest("https://cdn.example.com/pwa/e.png", 0)}},
      {"types",
       R"({"icons":[{"src":"a.webp","type":"image/webp"},{"src":"b.svg","type":"image/svg+xml"},
          {"src":"c.png","type":"image/png"}]})",
       {from_manifest("https://cdn.example.com/pwa/c.png", 0)}},
      {"sizes",
       R"({"icons":[{"src":"a.png","sizes":"48x48 96x96 1024x1024"},{"src":"b.png","sizes":"any"},
          {"src":"c.png","sizes":512}]})",
       {from_manifest("https://cdn.example.com/pwa/a.png", 1024), from_manifest("https://cdn.example.com/pwa/b.png", 0),
        from_manifest("https://cdn.example.com/pwa/c.png", 0)}},
      {"entries without a usable source",
       R"({"icons":[{"sizes":"512x512"},{"src":5},"x.png",null,
          {"src":"ftp://example.com/f.png"},{"src":"ok.png"}]})",
       {from_manifest("https://cdn.example.com/pwa/ok.png", 0)}},
      {"icons not a list", R"({"icons":{"src":"a.png"}})", {}},
      {"no icons", R"({"name":"App"})", {}},
      {"a list at the top", R"([{"src":"a.png"}])", {}},
      {"not JSON", "<html>not found</html>", {}},
      {"cut short", R"({"icons":[{"src":"a.png")", {}},
  };
  for (const Case& c : cases) {
    // The address is the same for all rows, and the expected addresses depend on its host and
    // folder.
    EXPECT_EQ(read_manifest_icons(c.json, "https://cdn.example.com/pwa/manifest.json"), c.icons) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::site_icon
