#include "desktop/app_identity.hpp"
#include "common/bundle_layout.hpp"
#include "common/hex.hpp"
#include "common/product_names.hpp"
#include "desktop/plist_scan.hpp"

#include <cstdint>
#include <utility>

#include "common/file_io.hpp"

namespace vellmark::desktop {

namespace layout = vellmark::bundle;
namespace {

namespace fs = std::filesystem;

// FNV-1a: short, stable across builds and platforms, and enough to tell apart
// the few over-long identifiers one machine will ever see.
std::string hash_hex(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  std::string out;
  append_hex(out, hash, 16);
  return out;
}

void append_hex_byte(std::string& out, char marker, char byte) {
  const auto value = static_cast<unsigned char>(byte);
  out += marker;
  append_hex(out, value, 2, HexCase::upper);
}

}  // namespace

std::string bundle_app_id(const fs::path& bundle) {
  // An Info.plist is a few kilobytes; anything past this is not ours.
  constexpr std::size_t plist_limit = 1 << 20;
  if (const auto plist = read_file(layout::bundle_files(bundle).plist, plist_limit, FinalLink::refuse)) {
    if (auto id = plist_string(*plist, "CFBundleIdentifier"); id && !id->empty()) {
      return std::move(*id);
    }
  }
  // "Site.app/" has an empty file name; the folder is then its parent part.
  fs::path folder = bundle.filename();
  if (folder.empty()) folder = bundle.parent_path().filename();
  std::string name = folder.string();
  if (name.ends_with(layout::suffix)) name.resize(name.size() - layout::suffix.size());
  return name;
}

std::string data_folder_name(std::string_view app_id) {
  // '%' is never followed by anything but two uppercase hex digits in an
  // encoded name, so these two markers cannot be mistaken for one.
  if (app_id.empty()) return "%empty";
  std::string name;
  for (std::size_t i = 0; i < app_id.size(); ++i) {
    const char c = app_id[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '%' || c == '/' || byte < 0x20 || byte == 0x7f || (i == 0 && c == '.')) {
      append_hex_byte(name, '%', c);
    } else {
      name += c;
    }
  }

  // Most file systems refuse a name over 255 bytes.
  constexpr std::size_t name_max = 255;
  if (name.size() <= name_max) return name;
  const std::string suffix = "%h" + hash_hex(app_id);
  std::size_t cut = name_max - suffix.size();
  // Not inside a UTF-8 sequence (file managers show the name) nor an escape.
  for (int i = 0; i < 3 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80; ++i) --cut;
  if (name[cut - 1] == '%') {
    cut -= 1;
  } else if (name[cut - 2] == '%') {
    cut -= 2;
  }
  name.resize(cut);
  return name + suffix;
}

std::string dbus_app_id(std::string_view app_id) {
  std::string id;
  std::size_t elements = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = app_id.find('.', start);
    const std::string_view element = app_id.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (elements++ > 0) id += '.';
    if (element.empty()) id += '_';
    for (std::size_t i = 0; i < element.size(); ++i) {
      const char c = element[i];
      const bool digit = c >= '0' && c <= '9';
      const bool allowed = digit || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
      // A leading digit is escaped rather than prefixed with a bare '_': "1"
      // and " " would otherwise both become "_20".
      if (allowed && !(i == 0 && digit)) {
        id += c;
      } else {
        append_hex_byte(id, '_', c);
      }
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (elements < 2) id.insert(0, names::site_id_prefix);

  // D-Bus allows 255 characters; the launcher file adds ".desktop" and its
  // name must stay within the 255 bytes a file name may have.
  constexpr std::size_t id_max = 255 - std::string_view(".desktop").size();
  if (id.size() <= id_max) return id;
  const std::string last = ".h" + hash_hex(app_id);
  id.resize(id_max - last.size());
  // Elements are never empty, so at most one dot can end the cut part; a
  // new last element keeps at least two elements whatever was cut.
  if (id.back() == '.') id.pop_back();
  return id + last;
}

}  // namespace vellmark::desktop
