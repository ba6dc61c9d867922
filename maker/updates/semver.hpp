#pragma once
// Semantic Versioning 2.0.0 text, read strictly, and the order the update
// check uses: precedence first, then build metadata.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::updates {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;
};

// MAJOR.MINOR.PATCH[-PRE][+BUILD] and nothing else; no prefix, no white space.
std::optional<Version> parse_version(std::string_view text);

// The first difference decides: the three numbers, the pre-release (none is
// greater than any), then the build metadata (none is smaller than any).
std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace vellmark::updates
