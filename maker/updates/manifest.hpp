#pragma once
// The update manifest: one object with the texts `version` and `url`, or an
// array of exactly those two strings.
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::updates {

struct UpdateResponse {
  std::string version;
  std::string url;
};

// The manifest in `body`, or nothing when the body is not a usable manifest.
std::optional<UpdateResponse> read_manifest(std::string_view body);

}  // namespace vellmark::updates
