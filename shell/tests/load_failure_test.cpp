/*
 * Checks what the shell decides when a page cannot be loaded. An engine error, given as a domain
 * and a code, becomes a response, a retry flag and words for the person; certificate flags go
 * through a function of their own. Two further tests cover the growing wait between retries and
 * the recognition of ports that the engine refuses. The words are compared by a part only, so they
 * can be reworded around it.
 */
#include "load_failure.hpp"

#include <gtest/gtest.h>

namespace {

namespace e = shell::engine_errors;
using shell::FailureResponse;

struct FailureCase {
  const char* name;
  shell::LoadError error;
  FailureResponse response;
  bool retries;
  const char* what;  // a part of the words
};

TEST(LoadFailure, EachErrorOfTheEngineGetsItsResponseAndWords) {
  // Errors not known by name fall back to the general connection notice with retries, whether the
  // code is unknown (`io` 1), or the whole domain is. Cancelled loads must therefore be recognised
  // one by one, or stopping a page would bring up a notice.
  const FailureCase cases[] = {
      {"refused", {e::io, e::io_connection_refused}, FailureResponse::Notice, true, "did not accept the connection"},
      {"timed out", {e::io, e::io_timed_out}, FailureResponse::Notice, true, "too long"},
      {"no network", {e::io, e::io_network_unreachable}, FailureResponse::Notice, true, "network cannot reach"},
      {"no route", {e::io, e::io_host_unreachable}, FailureResponse::Notice, true, "network cannot reach"},
      {"hung up", {e::io, e::io_connection_closed}, FailureResponse::Notice, true, "closed the connection"},
      {"unknown name", {e::resolver, e::resolver_not_found}, FailureResponse::Notice, true, "No server with this name"},
      {"lookup failed", {e::resolver, e::resolver_temporary_failure}, FailureResponse::Notice, true, "looked up"},
      {"other I/O", {e::io, 1}, FailureResponse::Notice, true, "connection to the server failed"},
      {"engine's own", {e::network, 399}, FailureResponse::Notice, true, "connection to the server failed"},
      {"unknown domain", {"some-other-quark", 5}, FailureResponse::Notice, true, "connection to the server failed"},
      // Not the site's failure: nothing shown, the window stays as it is.
      {"stopped", {e::network, e::network_cancelled}, FailureResponse::Nothing, false, ""},
      {"I/O cancelled", {e::io, e::io_cancelled}, FailureResponse::Nothing, false, ""},
      {"became a download", {e::policy, e::policy_interrupted_by_policy_change}, FailureResponse::Nothing, false, ""},
      {"not shown", {e::policy, e::policy_cannot_show_mime_type}, FailureResponse::Nothing, false, ""},
      {"plug-in", {e::plugin, e::plugin_will_handle_load}, FailureResponse::Nothing, false, ""},
      // The engine will not go there: a line, never retried.
      {"no handler", {e::policy, e::policy_cannot_show_uri}, FailureResponse::Line, false, "kind of address"},
      {"blocked port", {e::policy, e::policy_restricted_port}, FailureResponse::Line, false, "this port"},
      {"unknown scheme", {e::network, e::network_unknown_protocol}, FailureResponse::Line, false, "kind of address"},
      {"no such file", {e::network, e::network_file_does_not_exist}, FailureResponse::Line, false, "does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failure = shell::load_failure(c.error);
    EXPECT_EQ(failure.response, c.response);
    EXPECT_EQ(failure.retries, c.retries);
    // An empty part is found in any text, so the rows that show nothing do not check the words.
    EXPECT_NE(failure.what.find(c.what), std::string::npos) << failure.what;
  }
}

TEST(LoadFailure, ARefusedCertificateIsNeverRetriedAndSaysWhy) {
  const std::pair<unsigned, const char*> cases[] = {
      {e::tls_unknown_ca, "not signed by an authority"},
      {e::tls_expired, "expired"},
      {e::tls_not_activated, "not valid yet"},
      {e::tls_revoked, "revoked"},
      {e::tls_insecure, "insecure algorithm"},
      // A self-signed certificate for another name: the name is what a
      // person can check first.
      {e::tls_unknown_ca | e::tls_bad_identity, "for another name"},
      {0, "could not be checked"},
      {1u << 6, "could not be checked"},
  };
  // The flags are a bit mask and several can be set at once, but one reason is given. With no
  // flag, or one that has no words of its own, the general sentence is used.
  for (const auto& [flags, what] : cases) {
    SCOPED_TRACE(flags);
    const auto failure = shell::certificate_failure(flags);
    EXPECT_EQ(failure.response, FailureResponse::CertificateNotice);
    EXPECT_FALSE(failure.retries);
    EXPECT_NE(failure.what.find(what), std::string::npos) << failure.what;
  }
}

TEST(LoadFailure, TheWaitGrowsFromAFewSecondsToAMinuteAndStays) {
  using std::chrono::seconds;
  const std::pair<int, seconds> cases[] = {{0, seconds(3)},  {1, seconds(6)},  {2, seconds(12)}, {3, seconds(24)},
                                           {4, seconds(48)}, {5, seconds(60)}, {6, seconds(60)}, {1000, seconds(60)}};
  // The wait is 3 seconds doubled per try and capped at 60: try 4 gives 48, try 5 would give 96
  // and so gives 60. The row with 1000 tries shows that the doubling must stop at the cap, since 3
  // times 2 to the power 1000 overflows any integer type.
  for (const auto& [tries, delay] : cases) EXPECT_EQ(shell::retry_delay(tries), delay) << tries;
}

TEST(LoadFailure, PortsOfOtherProtocolsAreRefusedWhereverThePortIsWritten) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:6000/", true},
      {"http://127.0.0.1:6000", true},
      {"https://example.test:25/mail?x=1", true},
      {"http://user:pw@example.test:6667#chat", true},
      {"http://[::1]:6000/", true},
      {"http://127.0.0.1:8000/", false},
      {"http://127.0.0.1/", false},
      {"http://[::1]/", false},                 // the colons of the host are no port
      {"http://user:25@example.test/", false},  // nor is a password
      {"http://example.test/a:25", false},      // nor a colon in the path
      {"http://example.test:25x/", false},
      {"http://example.test:/", false},
      {"mailto:someone@example.test", false},
  };
  for (const auto& [address, refused] : cases) EXPECT_EQ(shell::engine_refuses_port(address), refused) << address;
}

}  // namespace
