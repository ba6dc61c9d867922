#include "desktop/desktop_entry.hpp"

#include <cstdint>

#include "common/utf8.hpp"

namespace vellmark::desktop {
namespace {

using vellmark::is_valid_utf8;

// Tab, line feed and carriage return have escapes; the other ASCII control
// characters (NUL among them) cannot be written in a desktop file at all.
bool is_writable(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7f) return false;
  }
  return is_valid_utf8(text);
}

// The escapes every string value may use. A leading space is written "\s"
// because readers drop the white space after '='.
std::string escape_value(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (const char c = text[i]) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += c;
    }
  }
  return out;
}

// One Exec argument, always in double quotes, so no character of it can be
// taken for a separator or a shell operator.
std::string quote_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// The Exec value that runs the program with its arguments. Readers undo the
// value escapes first, then expand field codes ('%'), then split the line
// like a shell would; writing goes the other way round, so one backslash in
// the path ends up as four.
std::string exec_value(std::string_view program, const std::vector<std::string>& arguments, bool takes_address) {
  std::string line = quote_argument(program);
  for (const std::string& argument : arguments) line += " " + quote_argument(argument);
  // GLib (2.74) checks that the Exec program exists before it expands "%%",
  // so it refuses an entry whose program path holds a '%'. Such a path is
  // handed to a shell as an argument instead; env would take a path with
  // '=' in it for a variable.
  if (program.find('%') != std::string_view::npos) {
    const bool passes_on = !arguments.empty() || takes_address;
    line = "/bin/sh -c " + quote_argument(passes_on ? "exec \"$0\" \"$@\"" : "exec \"$0\"") + " " + line;
  }
  std::string out;
  for (char c : escape_value(line)) {
    out += c;
    if (c == '%') out += '%';
  }
  // The one field code, unquoted as the format asks: the launcher puts the
  // address there, or nothing.
  if (takes_address) out += " %u";
  return out;
}

}  // namespace

std::optional<std::string> render_desktop_entry(const LauncherEntry& entry) {
  const std::string program = entry.exec.string();
  for (std::string_view text : {std::string_view(entry.name), std::string_view(program), std::string_view(entry.icon),
                                std::string_view(entry.wm_class), std::string_view(entry.comment)}) {
    if (!is_writable(text)) return std::nullopt;
  }
  for (const auto& [key, value] : entry.own_keys) {
    if (!is_writable(value)) return std::nullopt;
  }
  for (const std::string& argument : entry.arguments) {
    if (!is_writable(argument)) return std::nullopt;
  }

  // 1.4: the validator of Debian 12 refuses 1.5 as unknown, and nothing here
  // is newer than 1.0 anyway.
  std::string out = "[Desktop Entry]\nType=Application\nVersion=1.4\n";
  auto line = [&](std::string_view key, const std::string& value) {
    out.append(key).append("=").append(value).append("\n");
  };
  line("Name", escape_value(entry.name));
  if (!entry.comment.empty()) line("Comment", escape_value(entry.comment));
  line("Exec", exec_value(program, entry.arguments, entry.takes_address));
  // TryExec is a plain path: no quoting, and '%' means itself there.
  line("TryExec", escape_value(program));
  if (!entry.icon.empty()) line("Icon", escape_value(entry.icon));
  if (!entry.wm_class.empty()) line("StartupWMClass", escape_value(entry.wm_class));
  out += "Terminal=false\nStartupNotify=true\nCategories=Network;\n";
  for (const auto& [key, value] : entry.own_keys) line(key, escape_value(value));
  return out;
}

std::string launcher_file_name(std::string_view dbus_id) { return std::string(dbus_id) + ".desktop"; }

}  // namespace vellmark::desktop
