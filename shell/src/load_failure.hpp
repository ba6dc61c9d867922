#pragma once
// What a site window does when the engine could not load its page: say so in
// a notice of its own and try again later, say so in a line and leave the
// page as it is, or do nothing at all.
#include <chrono>
#include <string>
#include <string_view>

namespace shell {

// The engine's error for a failed load: its domain as GLib names it and its
// code. The names and codes the engine reports are below; the backend checks
// at build time that they are GLib's and WebKit's own.
struct LoadError {
  std::string_view domain;
  int code = 0;
};

namespace engine_errors {
inline constexpr std::string_view io = "g-io-error-quark";
inline constexpr std::string_view resolver = "g-resolver-error-quark";
inline constexpr std::string_view network = "WebKitNetworkError";
inline constexpr std::string_view policy = "WebKitPolicyError";
inline constexpr std::string_view plugin = "WebKitPluginError";

inline constexpr int io_cancelled = 19;
inline constexpr int io_timed_out = 24;
inline constexpr int io_host_not_found = 28;
inline constexpr int io_host_unreachable = 37;
inline constexpr int io_network_unreachable = 38;
inline constexpr int io_connection_refused = 39;
inline constexpr int io_connection_closed = 44;
inline constexpr int resolver_not_found = 0;
inline constexpr int resolver_temporary_failure = 1;
inline constexpr int network_transport = 300;
inline constexpr int network_unknown_protocol = 301;
inline constexpr int network_cancelled = 302;
inline constexpr int network_file_does_not_exist = 303;
inline constexpr int policy_cannot_show_mime_type = 100;
inline constexpr int policy_cannot_show_uri = 101;
inline constexpr int policy_interrupted_by_policy_change = 102;
inline constexpr int policy_restricted_port = 103;
inline constexpr int plugin_will_handle_load = 204;

// GTlsCertificateFlags, as the engine reports a certificate it refused.
inline constexpr unsigned tls_unknown_ca = 1u << 0;
inline constexpr unsigned tls_bad_identity = 1u << 1;
inline constexpr unsigned tls_not_activated = 1u << 2;
inline constexpr unsigned tls_expired = 1u << 3;
inline constexpr unsigned tls_revoked = 1u << 4;
inline constexpr unsigned tls_insecure = 1u << 5;
}  // namespace engine_errors

enum class FailureResponse {
  // Not a failure of the site: the user or the program went elsewhere, or
  // the answer became a download. The window stays as it is.
  Nothing,
  // The site could not be reached: the notice, with Try Again, and further
  // tries on their own.
  Notice,
  // The site answered with a certificate that cannot be trusted: the notice,
  // with no way past it and no further try.
  CertificateNotice,
  // The engine will not go there at all (a port it refuses, a scheme
  // nothing handles): one line in the window, the page stays.
  Line,
};

struct LoadFailure {
  FailureResponse response = FailureResponse::Nothing;
  // What failed, in plain words: a sentence.
  std::string what;
  // Whether trying again later may succeed.
  bool retries = false;
};

LoadFailure load_failure(const LoadError& error);
// A certificate the engine refused, from its GTlsCertificateFlags.
LoadFailure certificate_failure(unsigned flags);

// The wait before try number `tries_so_far` + 1 while the site stays out of
// reach: a few seconds at first, doubling up to a minute.
std::chrono::seconds retry_delay(int tries_so_far);

// Whether the engine refuses to connect to this address's port at all (the
// ports of other protocols that a web page must not reach). An address
// without an explicit port uses its scheme's own, which is never refused.
bool engine_refuses_port(std::string_view address);

// The line a window shows for a link that the engine refuses.
std::string refused_link_line(const std::string& address, const LoadFailure& failure);

}  // namespace shell
