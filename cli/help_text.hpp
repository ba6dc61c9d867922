/*
 * Keeps the program's help as fixed text and picks the piece that fits a command word. The general
 * text opens with a blank line and has no usage line, because it is printed below one; each
 * command's text starts with its own usage and can stand alone. Exit statuses, state names and
 * setting keys are plain words here that no compiler checks against the code, so a change of
 * behaviour needs a matching change in these texts.
 */
#pragma once
// What `vellmark --help` and `vellmark COMMAND --help` print after the usage.
#include <string_view>

namespace vellmark::cli {

// Neighbouring literals are joined with nothing between them, so each line carries its own
// newline. Descriptions start in one column; an entry too long for it, like open, puts its
// description on the next line.
inline constexpr std::string_view general_help =
    "\n"
    "Without arguments, vellmark opens the Vellmark window.\n"
    "\n"
    "  create NAME URL    write NAME.app for the web site at URL into your\n"
    "                     Downloads folder, add it to the applications menu\n"
    "                     and print the bundle's path\n"
    "  list               the apps made with Vellmark on this account\n"
    "  remove NAME|ID     take an app off this account\n"
    "  update [NAME|ID]   put this Vellmark's runtime into apps made earlier\n"
    "  settings NAME|ID   an app's own settings; set NAME|ID KEY VALUE changes one\n"
    "  open NAME|ID [ADDRESS]\n"
    "                     start an app, or show ADDRESS with it\n"
    "  --help             show this help (COMMAND --help: that command's)\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 arguments refused.\n";

inline constexpr std::string_view create_help =
    "Usage: vellmark create NAME URL [--icon FILE.png|site]\n"
    "\n"
    "Writes NAME.app for the web site at URL into your Downloads folder, adds it\n"
    "to the applications menu and prints the bundle's path.\n"
    "\n"
    "  --icon FILE.png    the app's icon (by default Vellmark's own picture)\n"
    "  --icon site        the largest square PNG icon the site at URL declares,\n"
    "                     or Vellmark's own picture when it has none of 128\n"
    "                     pixels or more; a file named site is given as ./site\n"
    "\n"
    "NAME holds letters and spaces only; URL starts with http:// or https://.\n"
    "Exit status: 0 done, 1 the app could not be built, 2 arguments refused.\n";

// The four state words are those state_name returns. Running replaces ok or moved, so a running
// app with an outdated entry shows running; a missing bundle is never shown as running. Moved also
// covers a bundle that cannot be looked at for now, for example for lack of access.
inline constexpr std::string_view list_help =
    "Usage: vellmark list [--json]\n"
    "\n"
    "Lists the apps made with Vellmark on this account, found through their\n"
    "launcher entries: name, ID, state, runtime, size of the site data, web\n"
    "address and bundle. State is ok; running (the app runs now); moved (the\n"
    "launcher entry no longer matches the bundle, and the app's next start\n"
    "refreshes it); or missing (the bundle is gone). Runtime is the version\n"
    "inside the bundle, and whether it is this Vellmark's.\n"
    "\n"
    "  --json    a JSON array for scripts instead of a table\n"
    "\n"
    "Exit status: 0.\n";

// The bundle is named last here, but remove_made_app deals with it first and with the launcher
// entry last. --keep-data spares only the site data and cache: icons, entry and start at login
// still go.
inline constexpr std::string_view remove_help =
    "Usage: vellmark remove NAME|ID [--keep-data] [--yes]\n"
    "       vellmark remove --missing [--keep-data] [--yes]\n"
    "\n"
    "Takes an app off this account: its launcher entry and icons, its site\n"
    "data and cache (sign-ins included), and its bundle, which goes to the\n"
    "trash. A bundle on a file system without a trash is left in place.\n"
    "A running app is not removed.\n"
    "\n"
    "  --keep-data    keep the site data and cache\n"
    "  --yes          do not ask first (nothing is asked without a terminal)\n"
    "  --missing      every app whose bundle is gone\n"
    "\n"
    "Exit status: 0 done, 1 failed or not confirmed, 2 arguments refused or no\n"
    "such app, or a name that two apps share (give the ID).\n";

inline constexpr std::string_view update_help =
    "Usage: vellmark update [NAME|ID|--all]\n"
    "\n"
    "Puts this Vellmark's runtime into the apps made earlier that carry\n"
    "another one: one app, or every app (the default). The bundle's other\n"
    "files and the site data stay as they are. A running app is not updated.\n"
    "\n"
    "Exit status: 0 done or nothing to do, 1 failed, 2 arguments refused or no\n"
    "such app.\n";

inline constexpr std::string_view settings_help =
    "Usage: vellmark settings NAME|ID [--json]\n"
    "       vellmark set NAME|ID KEY VALUE\n"
    "\n"
    "Shows an app's own settings, or changes one:\n"
    "\n"
    "  background       on or off: run on when its last window is closed\n"
    "  start-at-login   on or off: start with your session\n"
    "  user-agent       default, or the text to send to the site\n"
    "  style-sheet      a file of yours, added to the site's pages, or none\n"
    "  script           a file of yours, run in the site's pages, or none\n"
    "  proxy            system, none, or an address such as http://127.0.0.1:3128\n"
    "  appearance       system, light or dark\n"
    "  zoom             a number from 0.3 to 3\n"
    "\n"
    "A style sheet or script is copied into the app's data folder: set it again\n"
    "after changing the file.\n"
    "  --json    one JSON object for scripts instead of lines\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 arguments or value refused, or no such app.\n";

// A refused address ends with 1, while a value refused by set ends with 2, so a script cannot take
// 2 as the sign of a bad address.
inline constexpr std::string_view open_help =
    "Usage: vellmark open NAME|ID [ADDRESS]\n"
    "\n"
    "Starts an app as its launcher does and returns once it has started; an app\n"
    "that runs already comes to the front. With ADDRESS, a page of the app's\n"
    "site is shown in the app, and any other web address in your default\n"
    "browser. ADDRESS starts with http:// or https:// and holds no user name\n"
    "or password.\n"
    "\n"
    "Exit status: 0 started, 1 failed or address refused, 2 arguments refused or\n"
    "no such app.\n";

// Compares the word exactly, case included, so "List" gets the general text. The returned views
// point at constants and stay valid for the whole run, whatever becomes of the argument.
inline std::string_view help_for(std::string_view command) {
  if (command == "create") return create_help;
  if (command == "list") return list_help;
  if (command == "remove") return remove_help;
  if (command == "update") return update_help;
  if (command == "settings" || command == "set") return settings_help;
  if (command == "open") return open_help;
  // An empty word ends here too. A new command without a line above would show the general help,
  // with no error to point at the gap.
  return general_help;
}

}  // namespace vellmark::cli
