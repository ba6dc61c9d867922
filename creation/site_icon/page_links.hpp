#pragma once
// What a page's <link> elements say about its icons.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "icon_candidate.hpp"

namespace vellmark::site_icon {

struct PageLinks {
  std::optional<std::string> manifest;  // the first <link rel="manifest">, absolute
  std::vector<IconCandidate> icons;     // apple-touch-icon and PNG icon links, in page order
};

// Reads the page as a browser's HTML parser would, however broken it is.
// Links resolve against `page_url` (the address after redirects), or
// against the page's <base href> when it has one.
PageLinks read_page_links(std::string_view html, const std::string& page_url);

}  // namespace vellmark::site_icon
