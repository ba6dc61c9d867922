#pragma once
// Where a site's request for a new window goes, as in a browser tab: a
// request the user did not make opens nothing; a link that leaves the site
// goes to the default browser; a link that stays on the site, or a scripted
// pop-up (a sign-in window), becomes a window of the program.
#include <memory>
#include <string>
#include <string_view>

namespace shell {

enum class NewWindowPlace { Refused, DefaultBrowser, ProgramWindow };

struct NewWindowRequest {
  std::string site_host;  // the host of the address the window was opened on
  std::string target_scheme;
  std::string target_host;  // empty for about:blank and the like
  bool user_gesture = false;
  // Opened by window.open() with window features (a size, say): a pop-up,
  // rather than a page meant for a tab of its own.
  bool scripted_popup = false;
};

// The size a new window's features asked for, against its opener's window.
// The engine reports the bars of a window opened with and without features
// alike, and a window without a size of its own asked for about as large as
// its opener's window (its measure of it differs from GTK's by a bar's
// height): a size clearly its own makes it a pop-up, anything else a page
// for a tab.
struct AskedSize {
  int width = 0, height = 0;
};
bool has_popup_features(AskedSize asked, AskedSize opener);

class SiteRule {
 public:
  // Reads the system's public-suffix list, or else the library's own copy.
  SiteRule();
  ~SiteRule();
  SiteRule(const SiteRule&) = delete;
  SiteRule& operator=(const SiteRule&) = delete;

  // True when `host` is `site_host` or lies under its registrable domain
  // (mail.example.com and accounts.example.com are one site; example.co.uk
  // and other.co.uk are not). Addresses and names without a registrable
  // domain (127.0.0.1, localhost) are one site only with themselves.
  bool same_site(std::string_view site_host, std::string_view host) const;

  NewWindowPlace place(const NewWindowRequest& request) const;

  // A window that window.open() opened on another site is a pop-up only
  // when its features say so (has_popup_features); else it is a page for a
  // tab, which goes to the default browser once the features are known.
  bool popup_unless_tab(const NewWindowRequest& request) const;

 private:
  struct List;
  std::unique_ptr<List> list_;
};

}  // namespace shell
