#pragma once
// How docks and task bars name the program for its unread count.
#include <string>
#include <string_view>

namespace shell {

struct LauncherEntry {
  std::string address;      // "application://<id>.desktop", the entry docks match
  std::string object_path;  // the bus object its signal comes from
};

// Any object path will do for the signal (docks that ask use the one it
// came from): the id's dots and dashes become slashes, "/com/example/Mail".
LauncherEntry launcher_entry(std::string_view application_id);

}  // namespace shell
