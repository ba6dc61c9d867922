#pragma once
// The best square PNG a web site declares as its icon, for `vellmark create
// --icon site`. The fetching is given in, so this part never touches the
// network itself.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/result.hpp"

namespace vellmark::site_icon {

// How much is read of each answer: pages and manifests are text of modest
// size, an icon of 1024 pixels a few hundred kilobytes.
inline constexpr std::size_t page_limit_bytes = std::size_t{2} << 20;
inline constexpr std::size_t manifest_limit_bytes = std::size_t{1} << 20;
inline constexpr std::size_t icon_limit_bytes = std::size_t{4} << 20;
// Smaller pictures look blurred at the sizes the bundle's icon is shown in.
inline constexpr std::uint32_t min_icon_side = 128;

struct Fetched {
  long status = 0;   // of the final response
  std::string url;   // where redirects ended
  std::string body;  // whatever the status
};

// One GET of `url`, reading at most `limit_bytes` of the body (a longer
// body is an error).
using Fetch = std::function<Result<Fetched>(const std::string& url, std::size_t limit_bytes)>;

struct SiteIcon {
  std::string url;  // where the picture was found
  std::string png;
  std::uint32_t side = 0;
};

// Reads the page at `page_url`, then its manifest's icons, apple-touch
// icons and PNG icon links, largest declared first, then /favicon.ico; the
// first whose bytes are a square PNG of at least min_icon_side pixels (for an
// ICO file: holds one) is the answer. Otherwise the reason none is.
Result<SiteIcon> find_site_icon(const std::string& page_url, const Fetch& fetch);

}  // namespace vellmark::site_icon
