#pragma once
// What the vellmark command is asked to do, read from its arguments alone:
// no file is looked at here.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vellmark::cli {

inline constexpr std::string_view usage_text =
    "Usage: vellmark\n"
    "       vellmark create NAME URL [--icon FILE.png]\n"
    "       vellmark --help | --version\n";

struct StartMaker {};
struct ShowHelp {};
struct ShowVersion {};
struct CreateApp {
  std::string name;
  std::string url;
  std::optional<std::string> icon;  // as given; nothing for the maker's own picture
  bool icon_from_site = false;      // --icon site: the icon the site itself declares
};
struct UsageError {
  std::string problem;
};

using Request = std::variant<StartMaker, ShowHelp, ShowVersion, CreateApp, UsageError>;

// `arguments` without the program name. --help anywhere before "--" asks
// for help; "--" ends the options of create, so a NAME or URL may start with
// a dash (the form's rules refuse such input anyway, with its own message).
Request read_command_line(const std::vector<std::string>& arguments);

}  // namespace vellmark::cli
