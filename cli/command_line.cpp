#include "command_line.hpp"

#include <algorithm>

namespace vellmark::cli {

namespace {

bool asks_for_help(const std::vector<std::string>& arguments) {
  const auto end = std::find(arguments.begin(), arguments.end(), "--");
  return std::any_of(arguments.begin(), end, [](const std::string& a) { return a == "--help" || a == "-h"; });
}

Request read_create(const std::vector<std::string>& arguments) {
  CreateApp create;
  std::vector<std::string> positional;
  bool options_ended = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      positional.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "--icon" || argument.starts_with("--icon=")) {
      if (create.icon || create.icon_from_site) return UsageError{"--icon given twice"};
      if (argument == "--icon") {
        if (i + 1 == arguments.size()) return UsageError{"--icon needs a PNG file"};
        create.icon = arguments[++i];
      } else {
        create.icon = argument.substr(7);
      }
      // An empty path would leave the builder to guess; say so here.
      if (create.icon->empty()) return UsageError{"--icon needs a PNG file"};
      // The word, not a file: a file of that name is given as ./site.
      if (*create.icon == "site") {
        create.icon.reset();
        create.icon_from_site = true;
      }
    } else {
      return UsageError{"unknown option " + argument};
    }
  }
  if (positional.size() != 2) return UsageError{"create takes a NAME and a URL"};
  create.name = positional[0];
  create.url = positional[1];
  return create;
}

}  // namespace

Request read_command_line(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return StartMaker{};
  if (asks_for_help(arguments)) return ShowHelp{};
  const std::string& first = arguments[0];
  if (first == "--version") {
    if (arguments.size() > 1) return UsageError{"--version takes no arguments"};
    return ShowVersion{};
  }
  if (first == "create") return read_create(arguments);
  if (first.starts_with("-")) return UsageError{"unknown option " + first};
  return UsageError{"unknown command " + first};
}

}  // namespace vellmark::cli
