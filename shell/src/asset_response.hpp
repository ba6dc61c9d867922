#pragma once
// What the asset-store scheme answers for a path: plain data that the
// backend hands to its web view as is.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/asset_store.hpp"

namespace shell {

struct AssetResponse {
  int status = 200;  // 200, or 404 when the store holds no page at all
  std::string mime_type;
  std::string bytes;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string notice;   // a line for standard error, when there is something to say
  std::string failure;  // the request fails with this text instead, when not empty
};

// The entry for `path` or its fallback, decompressed, with the content
// security policy (when not empty) as a header.
AssetResponse asset_response(const AssetStore& store, std::string_view path, std::string_view content_security_policy);

}  // namespace shell
