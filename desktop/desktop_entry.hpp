#pragma once
// The launcher file the desktop reads to list, start and dock a site app:
// a Desktop Entry of the freedesktop format.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellmark::desktop {

struct LauncherEntry {
  std::string name;
  std::filesystem::path exec;  // the program
  std::string icon;            // an icon name or an absolute path
  std::string wm_class;        // what the program's windows call themselves
  std::string comment;
  // Keys of our own ("X-…" names), written after the standard ones.
  std::vector<std::pair<std::string, std::string>> own_keys = {};
  // Fixed arguments after the program, then an address the desktop hands
  // over ("%u": a link opened with the app) when it takes one.
  std::vector<std::string> arguments = {};
  bool takes_address = false;
};

// The file's text. Exec holds the path and each argument as one
// double-quoted argument, so any byte may appear in them (a path holding '%' is passed to /bin/sh, because
// GLib refuses it as the program itself); TryExec holds it unquoted. Empty
// comment, icon and window class are left out. Nothing when a text is not
// UTF-8 or holds a control character other than tab, line feed and carriage
// return (the format has no way to write those).
std::optional<std::string> render_desktop_entry(const LauncherEntry& entry);

// "<dbus_id>.desktop": the desktop matches a running app to its launcher by
// this base name.
std::string launcher_file_name(std::string_view dbus_id);

}  // namespace vellmark::desktop
