/*
 * Turns a page's title into the title of the window it opened. The page's text is tidied first and
 * only then joined to the program's name, so the byte limit covers the page's part alone.
 */
#include "window_title.hpp"

#include "common/utf8.hpp"

namespace shell {

namespace {

std::string tidied(std::string_view text) {
  std::string out;
  bool space = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = vellmark::utf8_sequence_length(text, at);
    if (length == 0) {
      ++at;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    if (length == 1 && (byte <= 0x20 || byte == 0x7f)) {
      space = space || byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
      ++at;
      continue;
    }
    // The space still owed counts too: with 199 bytes written, a space and a one-byte letter would
    // make 201, so both are left out.
    if (out.size() + (space && !out.empty() ? 1 : 0) + length > longest_window_title) break;
    if (space && !out.empty()) out += ' ';
    space = false;
    out.append(text.substr(at, length));
    at += length;
  }
  return out;
}

}  // namespace

std::string opened_window_title(std::string_view page_title, std::string_view app_name) {
  const std::string title = tidied(page_title);
  if (title.empty() || title == app_name) return std::string(app_name);
  return title + " \u2014 " + std::string(app_name);
}

}  // namespace shell
