#include "app_settings/app_settings.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "common/utf8.hpp"

namespace vellmark::app_settings {

namespace {

// The zoom levels the window's steps cover.
constexpr double smallest_zoom = 0.3;
constexpr double largest_zoom = 3.0;

std::string on_off(bool on) { return on ? "on" : "off"; }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string zoom_text(double zoom) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, zoom);
  return error == std::errc() ? std::string(text, end) : "1";
}

std::optional<double> zoom_value(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  if (value < smallest_zoom || value > largest_zoom) return std::nullopt;
  return value;
}

bool is_one_printable_line(std::string_view text) {
  if (!is_valid_utf8(text)) return false;
  for (unsigned char byte : text) {
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

Result<bool> switch_value(std::string_view key, std::string_view value) {
  if (value == "on") return true;
  if (value == "off") return false;
  return Error{std::string(key) + " takes on or off, not " + quoted(value)};
}

Result<std::string> user_file(std::string_view key, std::string_view value) {
  if (value == "none") return std::string();
  if (value.empty() || value.front() != '/' || !is_one_printable_line(value)) {
    return Error{std::string(key) + " takes none or the path of a file of yours, not " + quoted(value)};
  }
  return std::string(value);
}

bool is_port(std::string_view text) {
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

bool is_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2)) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    return true;
  }
  for (char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

Result<std::string> proxy_address(std::string_view text) {
  const Error refused{"proxy takes system, none or an address such as http://127.0.0.1:3128, not " + quoted(text)};
  const std::size_t separator = text.find("://");
  if (separator == std::string_view::npos) return refused;
  const std::string_view scheme = text.substr(0, separator);
  if (scheme != "http" && scheme != "https" && scheme != "socks" && scheme != "socks4" && scheme != "socks4a" &&
      scheme != "socks5") {
    return refused;
  }
  std::string_view authority = text.substr(separator + 3);
  if (!authority.empty() && authority.back() == '/') authority.remove_suffix(1);
  if (authority.find('@') != std::string_view::npos) {
    return Error{"a proxy address with a user name or password is not kept, as it would be stored in the clear"};
  }
  std::string_view host = authority;
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    if (!is_port(authority.substr(colon + 1))) return refused;
    host = authority.substr(0, colon);
  }
  if (!is_host(host)) return refused;
  return std::string(text.substr(0, separator + 3)) + std::string(authority);
}

std::string setting_text(const AppSettings& settings, std::string_view key) {
  if (key == "background") return on_off(settings.background);
  if (key == "start-at-login") return on_off(settings.start_at_login);
  if (key == "user-agent") return settings.user_agent.empty() ? "default" : settings.user_agent;
  if (key == "style-sheet") return settings.style_sheet.empty() ? "none" : settings.style_sheet;
  if (key == "script") return settings.script.empty() ? "none" : settings.script;
  if (key == "proxy") {
    switch (settings.proxy.kind) {
      case ProxyKind::system: return "system";
      case ProxyKind::none: return "none";
      case ProxyKind::address: return settings.proxy.address;
    }
  }
  if (key == "appearance") {
    switch (settings.appearance) {
      case Appearance::system: return "system";
      case Appearance::light: return "light";
      case Appearance::dark: return "dark";
    }
  }
  if (key == "zoom") return zoom_text(settings.zoom);
  return "";
}

Result<AppSettings> with_setting(AppSettings settings, std::string_view key, std::string_view value) {
  if (key == "background" || key == "start-at-login") {
    const Result<bool> on = switch_value(key, value);
    if (!on) return Error{on.error()};
    (key == "background" ? settings.background : settings.start_at_login) = *on;
  } else if (key == "user-agent") {
    if (value == "default") {
      settings.user_agent.clear();
    } else if (value.empty() || !is_one_printable_line(value)) {
      return Error{"user-agent takes default or one line of printable text"};
    } else if (value.size() > longest_user_agent) {
      return Error{"the user agent is longer than " + std::to_string(longest_user_agent) + " bytes"};
    } else {
      settings.user_agent = value;
    }
  } else if (key == "style-sheet" || key == "script") {
    Result<std::string> file = user_file(key, value);
    if (!file) return Error{file.error()};
    (key == "style-sheet" ? settings.style_sheet : settings.script) = std::move(*file);
  } else if (key == "proxy") {
    if (value == "system" || value == "none") {
      settings.proxy = {value == "system" ? ProxyKind::system : ProxyKind::none, ""};
    } else {
      Result<std::string> address = proxy_address(value);
      if (!address) return Error{address.error()};
      settings.proxy = {ProxyKind::address, std::move(*address)};
    }
  } else if (key == "appearance") {
    if (value == "system") {
      settings.appearance = Appearance::system;
    } else if (value == "light") {
      settings.appearance = Appearance::light;
    } else if (value == "dark") {
      settings.appearance = Appearance::dark;
    } else {
      return Error{"appearance takes system, light or dark, not " + quoted(value)};
    }
  } else if (key == "zoom") {
    const std::optional<double> zoom = zoom_value(value);
    if (!zoom) return Error{"zoom takes a number from 0.3 to 3, not " + quoted(value)};
    settings.zoom = *zoom;
  } else {
    std::string known;
    for (std::string_view name : setting_keys) known += (known.empty() ? "" : ", ") + std::string(name);
    return Error{"there is no setting " + quoted(key) + "; the settings are " + known};
  }
  return settings;
}

AppSettings settings_from_entries(const Entries& entries) {
  AppSettings settings;
  for (const auto& [key, value] : entries) {
    if (key == "zoom") continue;
    if (Result<AppSettings> changed = with_setting(settings, key, value)) settings = std::move(*changed);
  }
  return settings;
}

Entries entries_of(const AppSettings& settings) {
  Entries entries;
  for (std::string_view key : setting_keys) {
    if (key != "zoom") entries.emplace_back(key, setting_text(settings, key));
  }
  return entries;
}

std::string settings_json(const AppSettings& settings) {
  nlohmann::ordered_json object;
  for (std::string_view key : setting_keys) {
    const std::string name(key);
    if (key == "background") {
      object[name] = settings.background;
    } else if (key == "start-at-login") {
      object[name] = settings.start_at_login;
    } else if (key == "zoom") {
      object[name] = settings.zoom;
    } else {
      object[name] = setting_text(settings, key);
    }
  }
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vellmark::app_settings
