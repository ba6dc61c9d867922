/*
 * Filters, sorts, deduplicates and caps a page's declared icons, then adds the site's
 * /favicon.ico.
 */
#include "candidate_order.hpp"

#include <algorithm>
#include <set>

#include "link_address.hpp"

namespace vellmark::site_icon {

std::vector<IconCandidate> candidates_to_try(std::vector<IconCandidate> declared, const std::string& page_url) {
  const bool https_page = is_https(page_url);
  std::erase_if(declared, [&](const IconCandidate& c) { return https_page && !is_https(c.url); });
  std::stable_sort(declared.begin(), declared.end(), [](const IconCandidate& a, const IconCandidate& b) {
    if (a.declared != b.declared) return a.declared > b.declared;
    return a.origin < b.origin;
  });

  std::vector<IconCandidate> tried;
  std::set<std::string> seen;
  for (IconCandidate& candidate : declared) {
    if (tried.size() == max_declared_tries) break;
    // After the sort, the first entry of a repeated address has its largest declared size, and
    // that one is kept.
    if (seen.insert(candidate.url).second) tried.push_back(std::move(candidate));
  }
  // The loop stops before recording addresses past the cap, so a favicon cut off there is still
  // added here.
  if (auto favicon = resolve_link(page_url, "/favicon.ico"); favicon && !seen.contains(*favicon)) {
    tried.push_back({*favicon, 0, Origin::favicon});
  }
  return tried;
}

}  // namespace vellmark::site_icon
