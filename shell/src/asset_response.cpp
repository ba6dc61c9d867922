/*
 * Turns a path into an answer by having the store resolve it to an entry, then decompressing that
 * entry. Each way out leaves its own mark: a 404 status, a failure text, or the bytes with their
 * type.
 */
#include "asset_response.hpp"

namespace shell {

AssetResponse asset_response(const AssetStore& store, std::string_view path, std::string_view content_security_policy) {
  AssetResponse response;
  const std::string asked = path.empty() ? std::string("/") : std::string(path);
  auto lookup = store.resolve(asked);
  if (!lookup.entry) {
    // An empty store: the page shows nothing.
    response.status = 404;
    response.mime_type = "text/html";
    return response;
  }
  if (lookup.fell_back)
    response.notice = "asset " + asked + " not found, answering with " + std::string(lookup.entry->path);
  auto bytes = AssetStore::decompress(*lookup.entry);
  // The status stays 200 here, so failure has to be looked at before status.
  if (!bytes) {
    response.failure = "corrupt asset " + std::string(lookup.entry->path);
    return response;
  }
  response.mime_type = lookup.entry->mime_type;
  response.bytes = std::move(*bytes);
  if (!content_security_policy.empty()) {
    response.headers.emplace_back("Content-Security-Policy", std::string(content_security_policy));
  }
  return response;
}

}  // namespace shell
