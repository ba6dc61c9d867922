#pragma once
// Which of a page's icons are fetched, and in which order.
#include <cstddef>
#include <string>
#include <vector>

#include "icon_candidate.hpp"

namespace vellmark::site_icon {

// Declared icons fetched at most; /favicon.ico comes on top.
inline constexpr std::size_t max_declared_tries = 8;

// The declared icons largest first, ties in the order of their origins
// (manifest, apple-touch-icon, PNG link) and then of the page; each address
// once, none on plain http for a page on https, at most max_declared_tries
// of them; then the site's /favicon.ico unless it is among them already.
std::vector<IconCandidate> candidates_to_try(std::vector<IconCandidate> declared, const std::string& page_url);

}  // namespace vellmark::site_icon
