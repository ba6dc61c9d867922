/*
 * Fetches the manifest, parses it, then stores its url and compares versions. A failed fetch or
 * parse returns before update_url is touched, so the earlier address survives.
 */
#include "maker/updates/update_check.hpp"

#include <mutex>

#include <vellmark/build_config.hpp>

#include "common/http_fetch.hpp"
#include "maker/updates/manifest.hpp"
#include "maker/updates/semver.hpp"

namespace vellmark::updates {

UpdateCheck default_update_check() {
  return UpdateCheck{build::update_manifest_url, "", std::chrono::seconds(30), std::chrono::seconds(30),
                     build::version};
}

bool announces_newer(std::string_view manifest_version, std::string_view program_version) {
  const auto manifest = parse_version(manifest_version);
  const auto program = parse_version(program_version);
  // A text that parse_version refuses, on either side, gives false rather than an error, and so do
  // equal versions.
  return manifest && program && compare_versions(*manifest, *program) > 0;
}

Result<bool> check_for_updates(const UpdateCheck& check, GuardedText& update_url) {
  http::FetchRequest request{check.manifest_url, check.ca_file, check.response_limit, check.body_limit};
  request.body_limit_bytes = manifest_limit_bytes;
  // Runs before the lock on update_url is taken, so a slow server does not keep others waiting for
  // the text.
  const auto body = http::fetch_body(request);
  if (!body) return Error{body.error()};
  auto manifest = read_manifest(*body);
  if (!manifest) return Error{"the answer is not an update manifest"};

  // Held from the store to the end of the comparison.
  std::lock_guard lock(update_url.mutex);
  update_url.text = std::move(manifest->url);
  return announces_newer(manifest->version, check.program_version);
}

}  // namespace vellmark::updates
