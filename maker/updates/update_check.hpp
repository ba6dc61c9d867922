#pragma once
// `check_for_updates`: fetch the update manifest, remember its download
// address in UPDATE_URL, and tell whether it announces a newer version.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/guarded_text.hpp"
#include "common/result.hpp"

namespace vellmark::updates {

// A manifest is two short texts; a longer answer is not one and is not read.
inline constexpr std::size_t manifest_limit_bytes = 1 << 20;

struct UpdateCheck {
  std::string manifest_url;
  std::string ca_file;  // empty: the system's trusted certificates
  std::chrono::milliseconds response_limit{30'000};
  std::chrono::milliseconds body_limit{30'000};
  std::string program_version;
};

// The manifest address and program version fixed at build time, 30-second
// limits, the system's certificates.
UpdateCheck default_update_check();

// True exactly when `manifest_version` is valid and greater than
// `program_version` (which must be valid too).
bool announces_newer(std::string_view manifest_version, std::string_view program_version);

// True when the manifest announces a newer version, false when it was read
// and does not; an error, with a short reason, when no usable manifest could
// be read (no connection, time-out, TLS, a body longer than
// manifest_limit_bytes, a body that is no manifest). A
// usable manifest replaces `update_url`'s text, also when its version is
// invalid or not newer.
Result<bool> check_for_updates(const UpdateCheck& check, GuardedText& update_url);

}  // namespace vellmark::updates
