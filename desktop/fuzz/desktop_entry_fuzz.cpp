// The launcher file for any name, program path, icon, window class and
// comment. It is written exactly when every text can be (UTF-8 without
// control characters other than tab, line feed and carriage return), and what
// is written reads back through GLib's own key-file reader as the same texts,
// with Exec splitting into the program alone (or the shell that runs it).
#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/desktop_entry.hpp"

namespace {

using vellmark::desktop::LauncherEntry;

bool writable(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7f) return false;
  }
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

std::string value_of(GKeyFile* file, const char* key) {
  GError* error = nullptr;
  gchar* value = g_key_file_get_string(file, "Desktop Entry", key, &error);
  if (value == nullptr) {
    g_error_free(error);
    std::abort();
  }
  std::string text = value;
  g_free(value);
  return text;
}

// Field codes: the only one we may write is "%%", a literal '%'.
std::string without_field_codes(const std::string& exec) {
  std::string out;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '%') {
      if (i + 1 >= exec.size() || exec[i + 1] != '%') std::abort();
      ++i;
    }
    out += exec[i];
  }
  return out;
}

std::vector<std::string> split_like_a_shell(const std::string& line) {
  gint argc = 0;
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(line.c_str(), &argc, &argv, nullptr)) std::abort();
  std::vector<std::string> out(argv, argv + argc);
  g_strfreev(argv);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Five texts separated by 0xFF bytes, which no UTF-8 text holds.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string texts[5];
  std::size_t from = 0;
  for (std::string& text : texts) {
    if (from > input.size()) break;
    const std::size_t end = input.find('\xff', from);
    text = input.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
    from = end == std::string_view::npos ? input.size() + 1 : end + 1;
  }
  const LauncherEntry entry{texts[0], texts[1], texts[2], texts[3], texts[4]};
  const std::optional<std::string> rendered = vellmark::desktop::render_desktop_entry(entry);
  bool all_writable = true;
  for (const std::string& text : texts) all_writable = all_writable && writable(text);
  if (rendered.has_value() != all_writable) std::abort();
  if (!rendered) return 0;

  GKeyFile* file = g_key_file_new();
  if (!g_key_file_load_from_data(file, rendered->data(), rendered->size(), G_KEY_FILE_NONE, nullptr)) std::abort();
  if (value_of(file, "Name") != texts[0]) std::abort();
  if (value_of(file, "TryExec") != texts[1]) std::abort();
  if (!texts[2].empty() && value_of(file, "Icon") != texts[2]) std::abort();
  if (!texts[3].empty() && value_of(file, "StartupWMClass") != texts[3]) std::abort();
  if (!texts[4].empty() && value_of(file, "Comment") != texts[4]) std::abort();

  const std::vector<std::string> argv = split_like_a_shell(without_field_codes(value_of(file, "Exec")));
  const std::vector<std::string> direct{texts[1]};
  const std::vector<std::string> through_shell{"/bin/sh", "-c", "exec \"$0\"", texts[1]};
  if (argv != direct && argv != through_shell) std::abort();
  g_key_file_free(file);
  return 0;
}
