#include "load_failure.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace shell {

namespace {

namespace e = engine_errors;

LoadFailure notice(std::string what) { return {FailureResponse::Notice, std::move(what), true}; }
LoadFailure line(std::string what) { return {FailureResponse::Line, std::move(what), false}; }

// Ports of other protocols (mail, file sharing, chat, X...) that browsers
// refuse to send web requests to, so that a page cannot talk to them.
constexpr int refused_ports[] = {1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,   37,
                                 42,   43,   53,   69,   77,   79,   87,   95,   101,  102,  103,  104,  109,  110,
                                 111,  113,  115,  117,  119,  123,  135,  137,  139,  143,  161,  179,  389,  427,
                                 465,  512,  513,  514,  515,  526,  530,  531,  532,  540,  548,  554,  556,  563,
                                 587,  601,  636,  989,  990,  993,  995,  1719, 1720, 1723, 2049, 3659, 4045, 4190,
                                 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080};

}  // namespace

LoadFailure load_failure(const LoadError& error) {
  if (error.domain == e::io) {
    switch (error.code) {
      case e::io_cancelled: return {};
      case e::io_connection_refused: return notice("The server did not accept the connection.");
      case e::io_timed_out: return notice("The server took too long to answer.");
      case e::io_host_not_found: return notice("No server with this name could be found.");
      case e::io_network_unreachable:
      case e::io_host_unreachable: return notice("The network cannot reach the server.");
      case e::io_connection_closed: return notice("The server closed the connection before it answered.");
      default: break;
    }
  } else if (error.domain == e::resolver) {
    // A name lookup that fails for now is most often a network that is not
    // there (yet).
    if (error.code == e::resolver_not_found) return notice("No server with this name could be found.");
    if (error.code == e::resolver_temporary_failure) return notice("The server's name could not be looked up.");
  } else if (error.domain == e::network) {
    switch (error.code) {
      case e::network_cancelled: return {};
      case e::network_unknown_protocol: return line("Nothing on this computer opens this kind of address.");
      case e::network_file_does_not_exist: return line("The file does not exist.");
      default: break;
    }
  } else if (error.domain == e::policy) {
    switch (error.code) {
      // The answer is a download, or one that the window does not show:
      // what the engine does with it is said elsewhere.
      case e::policy_cannot_show_mime_type:
      case e::policy_interrupted_by_policy_change: return {};
      case e::policy_cannot_show_uri: return line("Nothing on this computer opens this kind of address.");
      case e::policy_restricted_port: return line("Web pages may not connect to this port.");
      default: return {};  // the window's own refusals are not the site's failure
    }
  } else if (error.domain == e::plugin && error.code == e::plugin_will_handle_load) {
    return {};
  }
  return notice("The connection to the server failed.");
}

LoadFailure certificate_failure(unsigned flags) {
  // The first that applies: they are in the order a person can act on them.
  static constexpr std::pair<unsigned, const char*> reasons[] = {
      {e::tls_bad_identity, "The server's certificate is for another name."},
      {e::tls_expired, "The server's certificate has expired."},
      {e::tls_not_activated, "The server's certificate is not valid yet."},
      {e::tls_revoked, "The server's certificate has been revoked."},
      {e::tls_unknown_ca, "The server's certificate is not signed by an authority this computer trusts."},
      {e::tls_insecure, "The server's certificate uses an insecure algorithm."},
  };
  for (const auto& [flag, what] : reasons) {
    if (flags & flag) return {FailureResponse::CertificateNotice, what, false};
  }
  return {FailureResponse::CertificateNotice, "The server's certificate could not be checked.", false};
}

std::chrono::seconds retry_delay(int tries_so_far) {
  constexpr std::chrono::seconds first{3}, most{60};
  std::chrono::seconds delay = first;
  for (int i = 0; i < tries_so_far && delay < most; ++i) delay *= 2;
  return std::min(delay, most);
}

bool engine_refuses_port(std::string_view address) {
  // scheme "://" [userinfo "@"] host [":" port] ...
  const auto start = address.find("://");
  if (start == std::string_view::npos) return false;
  std::string_view rest = address.substr(start + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  // An IPv6 host is in brackets and holds colons of its own.
  if (const auto bracket = rest.rfind(']'); bracket != std::string_view::npos) rest = rest.substr(bracket + 1);
  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view digits = rest.substr(colon + 1);
  int port = 0;
  const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (failed != std::errc{} || end != digits.data() + digits.size()) return false;
  return std::find(std::begin(refused_ports), std::end(refused_ports), port) != std::end(refused_ports);
}

std::string refused_link_line(const std::string& address, const LoadFailure& failure) {
  return "Not opened: " + address + " \u2014 " + failure.what;
}

}  // namespace shell
