/*
 * Decides whether a new window opens in the program, goes to the default browser or is refused.
 * place() sorts a request by gesture, scheme and site; same_site() settles the site question with
 * the registrable domain libpsl finds for the opening site. popup_unless_tab() picks out the web
 * pop-ups that place() lets in for their features alone, as their host is on another site.
 */
#include "site_rule.hpp"

#include <cstdlib>

#include <libpsl.h>

#include "common/ascii_case.hpp"

namespace shell {

namespace {

// One trailing dot goes, so "Example.COM." and "example.com" compare equal.
std::string canonical_host(std::string_view host) {
  std::string text = vellmark::ascii_lower(host);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// The dot check keeps "badexample.com" out of "example.com"; the strict size check ensures there
// is a character before the suffix to look at.
bool ends_with_label(const std::string& host, const std::string& domain) {
  return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

// An IPv4 or IPv6 address: the public-suffix list knows nothing of them.
bool is_address(const std::string& host) {
  if (host.find(':') != std::string::npos) return true;
  return host.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

struct SiteRule::List {
  psl_ctx_t* context = psl_latest(nullptr);
  ~List() { psl_free(context); }
};

SiteRule::SiteRule() : list_(std::make_unique<List>()) {}
SiteRule::~SiteRule() = default;

bool SiteRule::same_site(std::string_view site_host, std::string_view host) const {
  const std::string site = canonical_host(site_host), other = canonical_host(host);
  if (site.empty() || other.empty()) return false;
  if (site == other) return true;
  if (is_address(site)) return false;
  const char* domain = list_->context ? psl_registrable_domain(list_->context, site.c_str()) : nullptr;
  if (!domain) return false;
  const std::string registrable(domain);
  return other == registrable || ends_with_label(other, registrable);
}

NewWindowPlace SiteRule::place(const NewWindowRequest& request) const {
  if (!request.user_gesture) return NewWindowPlace::Refused;
  const std::string& scheme = request.target_scheme;
  if (scheme == "mailto") return NewWindowPlace::DefaultBrowser;
  if (scheme == "http" || scheme == "https") {
    if (request.scripted_popup || same_site(request.site_host, request.target_host)) {
      return NewWindowPlace::ProgramWindow;
    }
    return NewWindowPlace::DefaultBrowser;
  }
  // A blank window that its opener fills in, as sign-in flows do.
  if (scheme == "about" || scheme.empty()) return NewWindowPlace::ProgramWindow;
  return NewWindowPlace::Refused;
}

bool SiteRule::popup_unless_tab(const NewWindowRequest& request) const {
  return request.scripted_popup && (request.target_scheme == "http" || request.target_scheme == "https") &&
         !same_site(request.site_host, request.target_host);
}

bool has_popup_features(AskedSize asked, AskedSize opener) {
  // Against a 1000x700 opener, 1000x660 differs by 40 and is a page for a tab, while 500x600 is a
  // pop-up.
  constexpr int apart = 48;
  return asked.width > 0 && asked.height > 0 &&
         (std::abs(asked.width - opener.width) > apart || std::abs(asked.height - opener.height) > apart);
}

}  // namespace shell
