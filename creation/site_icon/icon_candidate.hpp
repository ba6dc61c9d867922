#pragma once
// One picture a page names as its icon, before it is fetched.
#include <cstdint>
#include <string>

namespace vellmark::site_icon {

// Where a candidate was declared; earlier kinds win ties of declared size.
enum class Origin { manifest, apple_touch_icon, png_link, favicon };

struct IconCandidate {
  std::string url;             // absolute, http or https
  std::uint32_t declared = 0;  // the largest side the declaration states; 0 when it states none
  Origin origin = Origin::png_link;

  bool operator==(const IconCandidate&) const = default;
};

}  // namespace vellmark::site_icon
