/*
 * Turns the argument list into one Request, or into a UsageError that says what is wrong, without
 * acting on it. Help is looked for first, then --version, and then the first word picks the reader
 * for its command. The readers start at index 1, past the command word. create has a loop of its
 * own because --icon takes a value; the other readers let split_words sort options from operands
 * and then check both themselves.
 */
#include "command_line.hpp"

#include <algorithm>

namespace vellmark::cli {

namespace {

// Only the part before the first "--" is searched, so `open mail -- --help` passes --help on as
// the address. Without a "--" the whole list is searched.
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
    // The size test comes before argument[0] is read and makes an empty argument or a lone "-"
    // positional, not an option.
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      positional.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "--icon" || argument.starts_with("--icon=")) {
      // Both fields are tested because "site" clears the path: `--icon site --icon a.png` is a
      // repeat too.
      if (create.icon || create.icon_from_site) return UsageError{"--icon given twice"};
      if (argument == "--icon") {
        if (i + 1 == arguments.size()) return UsageError{"--icon needs a PNG file"};
        // Takes the next argument whatever it looks like, even "--", and steps past it so that it
        // is not read again as a NAME or URL.
        create.icon = arguments[++i];
      } else {
        // "--icon=" is 7 characters long, so "--icon=a.png" leaves "a.png".
        create.icon = argument.substr(7);
      }
      // An empty path would leave the builder to guess; say so here.
      if (create.icon->empty()) return UsageError{"--icon needs a PNG file"};
      // The word, not a file: a file of that name is given as ./site.
      if (*create.icon == "site") {
        // Cleared so that a path and the site's own icon are not both asked for.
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

// Options and at most one operand after the command word; "--" ends the
// options, so an app whose id starts with a dash can still be named.
struct Words {
  std::vector<std::string> options;
  // The count is not limited here; each reader checks how many it accepts.
  std::vector<std::string> operands;
};

// Keeps the order within each list. Only the first "--" is dropped: `remove -- -x` gives the
// operand "-x", and a second "--" would itself be an operand.
Words split_words(const std::vector<std::string>& arguments) {
  Words words;
  bool options_ended = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (!options_ended && argument.size() > 1 && argument[0] == '-') {
      words.options.push_back(argument);
    } else {
      words.operands.push_back(argument);
    }
  }
  return words;
}

Request read_list(const std::vector<std::string>& arguments) {
  const Words words = split_words(arguments);
  ListApps list;
  // Options are checked before operands, so an unknown option is the problem reported when both
  // are wrong. Repeating --json does no harm.
  for (const std::string& option : words.options) {
    if (option != "--json") return UsageError{"unknown option " + option};
    list.json = true;
  }
  if (!words.operands.empty()) return UsageError{"list takes no NAME"};
  return list;
}

Request read_remove(const std::vector<std::string>& arguments) {
  const Words words = split_words(arguments);
  RemoveApps remove;
  // Not stored in the request: an absent `app` is what tells run_remove to take the apps without a
  // bundle. The operand check below must therefore stay, or a bare `remove` would mean --missing.
  bool missing = false;
  for (const std::string& option : words.options) {
    if (option == "--keep-data") {
      remove.keep_data = true;
    } else if (option == "--yes" || option == "-y") {
      remove.yes = true;
    } else if (option == "--missing") {
      missing = true;
    } else {
      return UsageError{"unknown option " + option};
    }
  }
  if (missing) {
    if (!words.operands.empty()) return UsageError{"remove takes a NAME or --missing, not both"};
    return remove;
  }
  if (words.operands.size() != 1) return UsageError{"remove takes one NAME or ID, or --missing"};
  remove.app = words.operands[0];
  return remove;
}

Request read_update(const std::vector<std::string>& arguments) {
  const Words words = split_words(arguments);
  bool all = false;
  for (const std::string& option : words.options) {
    if (option != "--all") return UsageError{"unknown option " + option};
    all = true;
  }
  // `all` serves only to refuse --all next to a name. A bare `update` gives the same request as
  // `update --all`.
  if (words.operands.size() > 1 || (all && !words.operands.empty())) {
    return UsageError{"update takes one NAME or ID, or --all"};
  }
  UpdateApps update;
  if (!words.operands.empty()) update.app = words.operands[0];
  return update;
}

Request read_settings(const std::vector<std::string>& arguments) {
  const Words words = split_words(arguments);
  ShowSettings show;
  for (const std::string& option : words.options) {
    if (option != "--json") return UsageError{"unknown option " + option};
    show.json = true;
  }
  if (words.operands.size() != 1) return UsageError{"settings takes one NAME or ID"};
  show.app = words.operands[0];
  return show;
}

Request read_set(const std::vector<std::string>& arguments) {
  const Words words = split_words(arguments);
  // A value that starts with a dash needs "--" before it, as in `set mail KEY -- -5`. Whether the
  // key exists and the value suits it is left to run_set.
  if (!words.options.empty()) return UsageError{"unknown option " + words.options[0]};
  if (words.operands.size() != 3) return UsageError{"set takes a NAME or ID, a KEY and a VALUE"};
  return ChangeSetting{words.operands[0], words.operands[1], words.operands[2]};
}

Request read_open(const std::vector<std::string>& arguments) {
  const Words words = split_words(arguments);
  if (!words.options.empty()) return UsageError{"unknown option " + words.options[0]};
  if (words.operands.empty() || words.operands.size() > 2)
    return UsageError{"open takes one NAME or ID and at most one ADDRESS"};
  OpenApp open{words.operands[0], std::nullopt};
  if (words.operands.size() == 2) open.address = words.operands[1];
  return open;
}

}  // namespace

Request read_command_line(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return StartMaker{};
  if (asks_for_help(arguments)) {
    // Only the first argument can name the command: `list --help` gives the help for list, `--help
    // list` the general one. A command added to the dispatch below needs its name here too.
    for (const char* command : {"create", "list", "remove", "update", "settings", "set", "open"}) {
      if (arguments[0] == command) return ShowHelp{command};
    }
    return ShowHelp{};
  }
  const std::string& first = arguments[0];
  // Recognised only as the first argument; `list --version` reaches read_list and is an unknown
  // option there.
  if (first == "--version") {
    if (arguments.size() > 1) return UsageError{"--version takes no arguments"};
    return ShowVersion{};
  }
  if (first == "create") return read_create(arguments);
  if (first == "list") return read_list(arguments);
  if (first == "remove") return read_remove(arguments);
  if (first == "update") return read_update(arguments);
  if (first == "settings") return read_settings(arguments);
  if (first == "set") return read_set(arguments);
  if (first == "open") return read_open(arguments);
  // Both endings are usage errors; the dash only decides whether the word is called an option or a
  // command.
  if (first.starts_with("-")) return UsageError{"unknown option " + first};
  return UsageError{"unknown command " + first};
}

}  // namespace vellmark::cli
