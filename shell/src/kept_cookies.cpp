/*
 * Turns session cookies into line-based text and back. Writing filters, sorts and escapes; reading
 * checks the header, then cuts off one line at a time and parses it. Escaping is what lets both
 * directions rely on raw tabs and line breaks as separators. One bad line fails the whole read, so
 * a partial list is not returned.
 */
#include "kept_cookies.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <utility>

#include "common/hex.hpp"

namespace shell {

namespace {

constexpr std::string_view header = "vellmark-session-cookies 1";
constexpr std::size_t field_count = 5;

constexpr std::array<std::pair<SameSite, std::string_view>, 3> same_site_words{{
    {SameSite::None, "same-site=none"},
    {SameSite::Lax, "same-site=lax"},
    {SameSite::Strict, "same-site=strict"},
}};

// Tabs and line breaks would split a field; spaces would split the
// attributes; '%' starts an escape.
bool needs_escape(unsigned char byte) { return byte <= 0x20 || byte == 0x7f || byte == '%'; }

// The value "a b%" comes out as "a%20b%25"; bytes above 0x7f pass through as they are.
void append_field(std::string& out, std::string_view field) {
  for (char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (needs_escape(byte)) {
      out += '%';
      vellmark::append_hex(out, byte, 2, vellmark::HexCase::upper);
    } else {
      out += c;
    }
  }
}

std::optional<std::string> decode_field(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (field[at] != '%') {
      out += field[at];
      continue;
    }
    // For "a%4" the escape starts at 1, and 1 + 2 reaches the size 3, so the field is refused
    // before a read past its end.
    if (at + 2 >= field.size()) return std::nullopt;  // cut inside the escape
    const int high = vellmark::hex_digit(field[at + 1]), low = vellmark::hex_digit(field[at + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    // Moves to the second digit; the loop's own step then leaves the escape.
    at += 2;
  }
  return out;
}

// Keeps empty parts: n separators give n + 1 views, and an empty text gives one empty view. The
// views point into the caller's text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

std::optional<KeptCookie> parse_cookie(std::string_view line) {
  const auto fields = split(line, '\t');
  // A tab inside a value is written as %09, so a whole line has exactly four raw tabs.
  if (fields.size() != field_count) return std::nullopt;
  std::array<std::string, 4> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto decoded = decode_field(fields[i]);
    if (!decoded) return std::nullopt;
    texts[i] = std::move(*decoded);
  }
  KeptCookie cookie{std::move(texts[0]), std::move(texts[1]), std::move(texts[2]), std::move(texts[3])};
  // The engine refuses a cookie without a domain or with a path that is not one.
  if (cookie.domain.empty() || cookie.path.empty() || cookie.path.front() != '/') return std::nullopt;
  // Words are matched whole, and without a same-site word the struct's default, Lax, stays.
  for (std::string_view word : split(fields[4], ' ')) {
    if (word == "secure") cookie.secure = true;
    if (word == "http-only") cookie.http_only = true;
    for (const auto& [policy, name] : same_site_words) {
      if (word == name) cookie.same_site = policy;
    }
  }
  return cookie;
}

}  // namespace

std::string write_session_cookies(const std::vector<KeptCookie>& cookies) {
  // Pointers into the caller's list, so sorting copies no cookie and leaves that list's order
  // alone.
  std::vector<const KeptCookie*> kept;
  for (const auto& cookie : cookies) {
    if (cookie.session) kept.push_back(&cookie);
  }
  // Every field takes part: cookies alike but for one must not swap places.
  std::sort(kept.begin(), kept.end(), [](const KeptCookie* a, const KeptCookie* b) {
    return std::tie(a->domain, a->path, a->name, a->value, a->secure, a->http_only, a->same_site) <
           std::tie(b->domain, b->path, b->name, b->value, b->secure, b->http_only, b->same_site);
  });
  std::string text(header);
  text += '\n';
  for (const KeptCookie* cookie : kept) {
    for (std::string_view field : {cookie->domain, cookie->path, cookie->name, cookie->value}) {
      append_field(text, field);
      text += '\t';
    }
    for (const auto& [policy, name] : same_site_words) {
      if (policy == cookie->same_site) text += name;
    }
    if (cookie->secure) text += " secure";
    if (cookie->http_only) text += " http-only";
    text += '\n';
  }
  return text;
}

Result<std::vector<KeptCookie>> read_session_cookies(std::string_view text) {
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos || text.substr(0, first_end) != header) {
    return Error{"line 1 is not the header of session cookies"};
  }
  text.remove_prefix(first_end + 1);
  std::vector<KeptCookie> cookies;
  for (std::size_t number = 2; !text.empty(); ++number) {
    const std::size_t end = text.find('\n');
    // Every line the writer makes ends in a line break: one without it was cut.
    if (end == std::string_view::npos) return Error{"line " + std::to_string(number) + " is cut short"};
    auto cookie = parse_cookie(text.substr(0, end));
    if (!cookie) return Error{"line " + std::to_string(number) + " is not a cookie"};
    cookies.push_back(std::move(*cookie));
    text.remove_prefix(end + 1);
  }
  return cookies;
}

}  // namespace shell
