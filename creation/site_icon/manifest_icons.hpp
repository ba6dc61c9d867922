#pragma once
// The icons a web app manifest lists.
#include <string>
#include <string_view>
#include <vector>

#include "icon_candidate.hpp"

namespace vellmark::site_icon {

// The entries of the manifest's "icons" array that may be a PNG for any
// use: a string "src", a "type" that is absent or image/png, a "purpose"
// that is absent or holds "any". Sources resolve against `manifest_url`.
// Nothing for a text that is not a JSON object.
std::vector<IconCandidate> read_manifest_icons(std::string_view json, const std::string& manifest_url);

}  // namespace vellmark::site_icon
