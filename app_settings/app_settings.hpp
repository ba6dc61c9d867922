#pragma once
// A site app's own settings, the ones a user changes after making the app:
// kept in its data folder, changed from its Settings window or by
// `vellmark set`. These are the plain rules; reading and writing the file is
// the callers'.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace vellmark::app_settings {

enum class Appearance { system, light, dark };
enum class ProxyKind { system, none, address };

struct Proxy {
  ProxyKind kind = ProxyKind::system;
  std::string address;  // only for ProxyKind::address, as proxy_address accepted it

  bool operator==(const Proxy&) const = default;
};

struct AppSettings {
  bool background = false;      // closing the last window hides the app instead of ending it
  bool start_at_login = false;  // an autostart entry starts the app with the session
  std::string user_agent;       // empty: the engine's own
  std::string style_sheet;      // the user's file its copy came from; empty: none
  std::string script;           // likewise
  Proxy proxy;
  Appearance appearance = Appearance::system;
  double zoom = 1.0;  // kept with the window's state, not in the settings file

  bool operator==(const AppSettings&) const = default;
};

// The names the command and the file use, in the order they are shown.
inline constexpr std::array<std::string_view, 8> setting_keys{
    "background", "start-at-login", "user-agent", "style-sheet", "script", "proxy", "appearance", "zoom"};

inline constexpr std::size_t longest_user_agent = 512;

// The value of one of setting_keys as the command shows it and takes it back
// ("on", "default", "none", "1.25"...); empty for any other key.
std::string setting_text(const AppSettings& settings, std::string_view key);

// `settings` with one setting changed from the user's text, or why not (an
// unknown key, a value the key does not take). A style sheet or script is
// named by an absolute path; copying its content is the caller's.
Result<AppSettings> with_setting(AppSettings settings, std::string_view key, std::string_view value);

// A proxy address the engine can use: http, https or socks (4, 4a, 5) with a
// host and an optional port, nothing after them; no user name or password,
// which would be kept in the clear. Returns it as given, without a final '/'.
Result<std::string> proxy_address(std::string_view text);

using Entries = std::vector<std::pair<std::string, std::string>>;

// The file's key=value entries to settings and back. Keys this version does
// not know are passed over, and a value a key does not take leaves that
// setting at its default, so a file a later version wrote still gives the
// rest. The zoom is not among them.
AppSettings settings_from_entries(const Entries& entries);
Entries entries_of(const AppSettings& settings);

// One JSON object with exactly setting_keys: on/off settings as booleans,
// the zoom as a number, the rest as their text.
std::string settings_json(const AppSettings& settings);

}  // namespace vellmark::app_settings
