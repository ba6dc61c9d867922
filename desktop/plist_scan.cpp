#include "desktop/plist_scan.hpp"

#include <cstdint>

#include "common/hex.hpp"
#include "common/utf8.hpp"

namespace vellmark::desktop {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Tag {
  std::string_view name;
  bool closing = false;  // </name>
  bool empty = false;    // <name/>
};

// Moves `at` past a comment, CDATA section, processing instruction or
// declaration that starts there. Returns false when `at` holds none of those;
// sets `at` to npos when one is not closed.
bool skip_non_element(std::string_view xml, std::size_t& at) {
  auto skip_to = [&](std::string_view end, std::size_t from) {
    const std::size_t found = xml.find(end, from);
    at = found == std::string_view::npos ? found : found + end.size();
  };
  const std::string_view rest = xml.substr(at);
  if (rest.starts_with("<!--")) {
    skip_to("-->", at + 4);
  } else if (rest.starts_with("<![CDATA[")) {
    skip_to("]]>", at + 9);
  } else if (rest.starts_with("<?")) {
    skip_to("?>", at + 2);
  } else if (rest.starts_with("<!")) {
    // <!DOCTYPE ...>, possibly with a bracketed internal subset or quoted
    // identifiers that hold '>'.
    char quote = 0;
    int brackets = 0;
    for (std::size_t i = at + 2; i < xml.size(); ++i) {
      const char c = xml[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        at = i + 1;
        return true;
      }
    }
    at = std::string_view::npos;
  } else {
    return false;
  }
  return true;
}

// Reads the element tag at `at` (which holds '<') and moves past it.
std::optional<Tag> read_tag(std::string_view xml, std::size_t& at) {
  Tag tag;
  std::size_t i = at + 1;
  if (i < xml.size() && xml[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const std::size_t name_start = i;
  while (i < xml.size() && !is_space(xml[i]) && xml[i] != '/' && xml[i] != '>') ++i;
  tag.name = xml.substr(name_start, i - name_start);
  if (tag.name.empty()) return std::nullopt;
  // Attributes are skipped; only their quotes matter, since a quoted value
  // may hold '>'.
  char quote = 0;
  for (; i < xml.size(); ++i) {
    const char c = xml[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      tag.empty = xml[i - 1] == '/';
      if (tag.closing && tag.empty) return std::nullopt;
      at = i + 1;
      return tag;
    }
  }
  return std::nullopt;
}

// The next element tag, skipping text and other markup; with `space_only`,
// only white space may come before it. Nothing at the end of the input or
// on malformed markup.
std::optional<Tag> next_tag(std::string_view xml, std::size_t& at, bool space_only) {
  while (at < xml.size()) {
    if (xml[at] != '<') {
      if (space_only && !is_space(xml[at])) return std::nullopt;
      ++at;
      continue;
    }
    if (skip_non_element(xml, at)) {
      if (at == std::string_view::npos) return std::nullopt;
      continue;
    }
    return read_tag(xml, at);
  }
  return std::nullopt;
}

// The characters XML allows; a reference to any other is malformed.
bool is_xml_char(std::uint32_t code) {
  return code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff) ||
         (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff);
}

// Decodes the reference whose '&' is at `at` and moves past its ';'.
bool decode_reference(std::string_view xml, std::size_t& at, std::string& out) {
  const std::size_t semicolon = xml.find(';', at);
  if (semicolon == std::string_view::npos) return false;
  const std::string_view name = xml.substr(at + 1, semicolon - at - 1);
  at = semicolon + 1;
  static constexpr std::pair<std::string_view, char> named[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [entity, character] : named) {
    if (name == entity) {
      out += character;
      return true;
    }
  }
  if (name.size() < 2 || name[0] != '#') return false;

  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return false;
  std::uint32_t code = 0;
  for (char c : digits) {
    const int digit = hex ? hex_digit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return false;
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    if (code > 0x10ffff) return false;  // also keeps the sum from wrapping
  }
  if (!is_xml_char(code)) return false;
  append_utf8(out, code);
  return true;
}

// The decoded text from `at` up to </name>, moving past that end tag.
// Nothing when another element starts inside or the text is malformed.
std::optional<std::string> read_text(std::string_view xml, std::size_t& at, std::string_view name) {
  std::string text;
  while (at < xml.size()) {
    const char c = xml[at];
    if (c == '&') {
      if (!decode_reference(xml, at, text)) return std::nullopt;
    } else if (c == '\r') {
      // XML reads every line end as one line feed.
      text += '\n';
      at += xml.substr(at).starts_with("\r\n") ? 2 : 1;
    } else if (c != '<') {
      text += c;
      ++at;
    } else if (xml.substr(at).starts_with("<![CDATA[")) {
      const std::size_t end = xml.find("]]>", at + 9);
      if (end == std::string_view::npos) return std::nullopt;
      text += xml.substr(at + 9, end - at - 9);
      at = end + 3;
    } else if (skip_non_element(xml, at)) {
      if (at == std::string_view::npos) return std::nullopt;
    } else {
      const std::optional<Tag> tag = read_tag(xml, at);
      if (!tag || !tag->closing || tag->name != name) return std::nullopt;
      return text;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> plist_string(std::string_view plist_xml, std::string_view key) {
  std::size_t at = 0;
  // Open <dict> and <array> elements: the keys of the top-level dictionary
  // are the ones at depth one; a nested dictionary may repeat a key.
  int depth = 0;
  while (std::optional<Tag> tag = next_tag(plist_xml, at, false)) {
    if (tag->empty) continue;
    if (tag->name == "dict" || tag->name == "array") {
      depth += tag->closing ? -1 : 1;
      continue;
    }
    if (tag->name != "key" || tag->closing || depth != 1) continue;
    const std::optional<std::string> name = read_text(plist_xml, at, "key");
    if (!name) return std::nullopt;
    if (*name != key) continue;

    const std::optional<Tag> value = next_tag(plist_xml, at, true);
    if (!value || value->closing || value->name != "string") return std::nullopt;
    if (value->empty) return std::string();
    return read_text(plist_xml, at, "string");
  }
  return std::nullopt;
}

}  // namespace vellmark::desktop
