#pragma once
// The names under which a program's shell meets its pages, the user's
// environment and test drivers. They belong to the product, so the shell has
// none of its own: every program hands its names over in its description.
#include <string>

#include "shell/result.hpp"

namespace shell {

struct ShellNames {
  // Pages of the asset store load from "<scheme>://localhost/", files they
  // may show from "<scheme>-file://localhost/<path>", and the shell's own
  // notices link to "<scheme>-action:<action>".
  std::string scheme;
  // The page-side API: window.<page_api> in asset-store pages, and the name
  // of the message channel that carries its calls.
  std::string page_api;
  // The window that a second start brings to the front and that automation
  // sessions drive; the first window when none has this label.
  std::string main_window;
  // Environment switches: <prefix>_AUTOMATION=1 accepts WebKitWebDriver
  // sessions, <prefix>_GPU=on|off overrides the check for a hardware GPU,
  // <prefix>_DEBUG=1 prints a line about choices made at start-up.
  std::string environment_prefix;

  std::string asset_origin() const { return scheme + "://localhost"; }
  std::string file_scheme() const { return scheme + "-file"; }
  std::string file_origin() const { return file_scheme() + "://localhost"; }
  std::string action_scheme() const { return scheme + "-action"; }
  std::string reload_address() const { return action_scheme() + ":reload"; }
  std::string variable(const std::string& name) const { return environment_prefix + "_" + name; }
  // The message channel of the Badging API that site pages are given.
  std::string app_badge_channel() const { return page_api + "AppBadge"; }
};

// The names go into URL patterns and into the page API's script text, so
// each must be of its kind: the scheme lower-case as URL schemes are
// compared (a letter, then letters, digits, '+', '-', '.'), the page API a
// plain JavaScript identifier, the prefix upper-case letters, digits and
// '_'. Fails naming the first one that is not.
Status check_names(const ShellNames& names);

}  // namespace shell
