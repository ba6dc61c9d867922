#pragma once
// Candidates as a failed expectation shows them.
#include <ostream>

#include "creation/site_icon/icon_candidate.hpp"

namespace vellmark::site_icon {

inline void PrintTo(const IconCandidate& c, std::ostream* out) {
  *out << "{" << c.url << ", " << c.declared << ", origin " << static_cast<int>(c.origin) << "}";
}

}  // namespace vellmark::site_icon
