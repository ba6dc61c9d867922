/*
 * Turns the list of apps into the text that is printed, in two independent forms. The table first
 * builds every cell, with names, addresses and paths made harmless to print, and only then
 * measures the columns, so the padding fits what is shown. The JSON form takes the values
 * unaltered and leaves the escaping to the library.
 */
#include "app_report.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace vellmark::made_apps {

namespace {

// Columns line up by characters, not bytes: names may hold any letter.
std::size_t characters(std::string_view text) {
  // Counts the bytes that do not continue a UTF-8 character, that is, those not of the form
  // 10xxxxxx: "é" is C3 A9 and counts as one.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A current runtime has the same bytes as ours, so our version is shown without needing the stamp
// read from the bundle. "unknown" stands for a differing or unreadable runtime that gave no
// version.
std::string runtime_text(const MadeApp& app, std::string_view our_version) {
  if (app.state == AppState::missing) return "-";
  if (app.runtime_current) return std::string(our_version) + ", current";
  return app.runtime_version.value_or("unknown") + ", not current";
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if (byte < 0x20 || byte == 0x7f || c1) {
      out += '?';
      if (c1) ++i;  // U+0080 to U+009F, two bytes in UTF-8
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string size_text(std::uintmax_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static constexpr std::array<const char*, 4> units{"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // Stops at the last unit, so larger sizes stay in TiB. 1536 bytes skip the loop as 1.5 KiB; 3
  // MiB starts as 3072 and passes once, giving 3.0 MiB.
  while (value >= 1024 && unit + 1 < units.size()) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::string render_table(const std::vector<MadeApp>& apps, std::string_view our_version) {
  if (apps.empty()) return "No apps made with Vellmark on this account.\n";
  using Row = std::array<std::string, 7>;
  std::vector<Row> rows{{"NAME", "ID", "STATE", "RUNTIME", "DATA", "ADDRESS", "BUNDLE"}};
  for (const MadeApp& app : apps) {
    rows.push_back({printable(app.name), app.id, std::string(state_name(app.state)),
                    printable(runtime_text(app, our_version)), size_text(app.data_bytes), printable(app.address),
                    printable(app.bundle.string())});
  }
  std::array<std::size_t, 7> widths{};
  for (const Row& row : rows) {
    // The title row is measured too: with "running" the STATE column is 7 wide, and its title gets
    // 7 - 5 + 2 = 4 blanks.
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], characters(row[i]));
  }
  std::string out;
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      out += row[i];
      // The last column is not padded: no trailing blanks.
      if (i + 1 < row.size()) out.append(widths[i] - characters(row[i]) + 2, ' ');
    }
    out += '\n';
  }
  return out;
}

std::string render_json(const std::vector<MadeApp>& apps) {
  auto list = nlohmann::json::array();
  for (const MadeApp& app : apps) {
    // The library's default object sorts its keys, so the output order is alphabetical, not the
    // order written here.
    list.push_back({{"name", app.name},
                    {"id", app.id},
                    {"state", state_name(app.state)},
                    {"address", app.address},
                    {"bundle", app.bundle.string()},
                    {"launcher_entry", app.entry.string()},
                    {"runtime_version", app.runtime_version ? nlohmann::json(*app.runtime_version) : nullptr},
                    {"runtime_current", app.runtime_current},
                    {"data_bytes", app.data_bytes}});
  }
  // Texts that are not UTF-8 (a path can be anything) are written with
  // U+FFFD rather than failing the whole list.
  return list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace vellmark::made_apps
