#include "site_icon.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "candidate_order.hpp"
#include "common/png_header.hpp"
#include "ico_png.hpp"
#include "link_address.hpp"
#include "manifest_icons.hpp"
#include "page_links.hpp"
#include "png_codec.hpp"

namespace vellmark::site_icon {

namespace {

// The body of a successful answer; an error page is no page.
Result<Fetched> fetch_ok(const Fetch& fetch, const std::string& url, std::size_t limit_bytes) {
  auto fetched = fetch(url, limit_bytes);
  if (!fetched) return fetched;
  if (fetched->status < 200 || fetched->status > 299) {
    return Error{"it answered with status " + std::to_string(fetched->status)};
  }
  return fetched;
}

// Every row decodes, as the icon tools will decode it: a picture whose
// header is fine and whose data is damaged would fail the build instead of
// falling back to the next candidate.
bool decodes_whole(std::string_view png) {
  tools::PngRowReader reader(png);
  if (!reader.error().empty()) return false;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(reader.width()) * 4);
  for (int y = 0; y < reader.height(); ++y) {
    if (!reader.read_row(row.data())) return false;
  }
  return reader.finish();
}

std::optional<std::string_view> usable_png(std::string_view bytes) {
  const auto size = read_png_size(bytes);
  std::vector<std::string_view> pngs;
  if (size && size->width == size->height && size->width >= min_icon_side) {
    pngs.push_back(bytes);
  } else if (!size) {
    pngs = pngs_in_ico(bytes, min_icon_side);
  }
  for (std::string_view png : pngs) {
    if (decodes_whole(png)) return png;
  }
  return std::nullopt;
}

}  // namespace

Result<SiteIcon> find_site_icon(const std::string& page_url, const Fetch& fetch) {
  auto page = fetch_ok(fetch, page_url, page_limit_bytes);
  if (!page) return Error{"the page could not be read: " + page.error()};

  PageLinks links = read_page_links(page->body, page->url);
  std::vector<IconCandidate> declared;
  // A page on https takes nothing from plain http, its manifest included.
  if (links.manifest && (!is_https(page->url) || is_https(*links.manifest))) {
    // A manifest that cannot be read leaves the page's own links.
    if (auto manifest = fetch_ok(fetch, *links.manifest, manifest_limit_bytes)) {
      declared = read_manifest_icons(manifest->body, manifest->url);
    }
  }
  declared.insert(declared.end(), links.icons.begin(), links.icons.end());

  const std::vector<IconCandidate> candidates = candidates_to_try(std::move(declared), page->url);
  std::size_t unfetched = 0;
  std::string fetch_error;
  for (const IconCandidate& candidate : candidates) {
    auto icon = fetch_ok(fetch, candidate.url, icon_limit_bytes);
    if (!icon) {
      ++unfetched;
      fetch_error = icon.error();
      continue;
    }
    if (auto png = usable_png(icon->body)) {
      return SiteIcon{candidate.url, std::string(*png), read_png_size(*png)->width};
    }
  }
  const bool none_declared = std::none_of(candidates.begin(), candidates.end(),
                                          [](const IconCandidate& c) { return c.origin != Origin::favicon; });
  if (none_declared) {
    return Error{"the page declares no PNG icon, and /favicon.ico holds no square PNG of " +
                 std::to_string(min_icon_side) + " pixels or more"};
  }
  // Said as it is when nothing could even be fetched (a time limit, every
  // address refused), not as pictures found wanting.
  if (unfetched == candidates.size()) {
    return Error{"none of the " + std::to_string(unfetched) + " icons tried could be fetched: " + fetch_error};
  }
  return Error{"none of the icons tried is a square PNG of " + std::to_string(min_icon_side) + " pixels or more"};
}

}  // namespace vellmark::site_icon
