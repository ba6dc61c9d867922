#include "download_name.hpp"

#include "common/ascii_case.hpp"
#include "common/utf8.hpp"

namespace shell {

namespace {

bool refused_elsewhere(char c) {
  constexpr std::string_view refused = "<>:\"/\\|?*";
  return refused.find(c) != std::string_view::npos;
}

// Where a name's extension begins, counting ".tar.gz" and its kin as one.
std::size_t extension_start(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name.size();
  const std::size_t before = name.rfind('.', dot - 1);
  if (before != std::string_view::npos && before > 0 && name.substr(before, dot - before) == ".tar") return before;
  return dot;
}

// Cuts `text` to at most `limit` bytes without splitting a character.
std::string_view cut_to(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  return text.substr(0, end);
}

bool trimmed(char c) { return c == ' ' || c == '.'; }

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  // A suggestion names a file, never a place: only what follows the last
  // folder separator of either kind counts.
  const std::size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);

  std::string name;
  for (std::size_t at = 0; at < suggested.size();) {
    const std::size_t length = vellmark::utf8_sequence_length(suggested, at);
    if (length == 0) {
      name += '_';
      ++at;
      continue;
    }
    const char c = suggested[at];
    if (length == 1 && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)) {
      // Control characters (a NUL among them) go; a tab or line break was a space.
      if (c == '\t' || c == '\n' || c == '\r') name += ' ';
    } else if (length == 1 && refused_elsewhere(c)) {
      name += '_';
    } else {
      name.append(suggested.substr(at, length));
    }
    at += length;
  }

  std::size_t first = 0, last = name.size();
  while (first < last && trimmed(name[first])) ++first;
  while (last > first && trimmed(name[last - 1])) --last;
  name = name.substr(first, last - first);
  if (name.empty()) return "download";

  if (name.size() > longest_download_name) {
    const std::size_t dot = extension_start(name);
    std::string_view extension = std::string_view(name).substr(dot);
    // An extension longer than a few words is not one worth keeping.
    if (extension.size() > 32) extension = {};
    const std::string_view stem =
        cut_to(std::string_view(name).substr(0, dot), longest_download_name - extension.size());
    name = std::string(stem) + std::string(extension);
    // The cut may have left dots or spaces at the end.
    while (!name.empty() && trimmed(name.back())) name.pop_back();
  }
  return name;
}

std::string printed_file_name(std::string_view page_title) {
  // A title's slashes are words ("Q3/Q4"), not folders to leave out.
  std::string title(page_title);
  for (char& c : title) c = (c == '/' || c == '\\') ? '_' : c;
  std::string name = safe_download_name(title);
  // A title that leaves nothing (what follows it would be all there is)
  // names a page, not a download.
  if (safe_download_name(title + "x") == "x") name = "page";
  const bool ends_as_pdf = name.size() > 4 && vellmark::equal_ignoring_ascii_case(name.substr(name.size() - 4), ".pdf");
  return ends_as_pdf ? name : name + ".pdf";
}

std::string numbered_name(std::string_view name, int number) {
  if (number <= 0) return std::string(name);
  const std::size_t dot = extension_start(name);
  return std::string(name.substr(0, dot)) + " (" + std::to_string(number) + ")" + std::string(name.substr(dot));
}

std::optional<std::string> first_free_name(std::string_view name,
                                           const std::function<bool(const std::string&)>& taken) {
  for (int number = 0; number < most_numbered_names; ++number) {
    std::string candidate = numbered_name(name, number);
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace shell
