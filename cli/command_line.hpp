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
    "       vellmark create NAME URL [--icon FILE.png|site]\n"
    "       vellmark list [--json]\n"
    "       vellmark remove NAME|ID [--keep-data] [--yes]\n"
    "       vellmark remove --missing [--keep-data] [--yes]\n"
    "       vellmark update [NAME|ID|--all]\n"
    "       vellmark settings NAME|ID [--json]\n"
    "       vellmark set NAME|ID KEY VALUE\n"
    "       vellmark open NAME|ID [ADDRESS]\n"
    "       vellmark --help | --version\n";

struct StartMaker {};
struct ShowHelp {
  std::string command;  // the command whose help is asked for; empty for all
};
struct ShowVersion {};
struct CreateApp {
  std::string name;
  std::string url;
  std::optional<std::string> icon;  // as given; nothing for the maker's own picture
  bool icon_from_site = false;      // --icon site: the icon the site itself declares
};
struct ListApps {
  bool json = false;
};
struct RemoveApps {
  std::optional<std::string> app;  // a name or id; nothing with --missing
  bool keep_data = false;
  bool yes = false;
};
struct UpdateApps {
  std::optional<std::string> app;  // a name or id; nothing for every app
};
struct ShowSettings {
  std::string app;
  bool json = false;
};
struct ChangeSetting {
  std::string app;
  std::string key;
  std::string value;
};
struct OpenApp {
  std::string app;
  std::optional<std::string> address;  // a page to show; the app's own start page when absent
};
struct UsageError {
  std::string problem;
};

using Request = std::variant<StartMaker, ShowHelp, ShowVersion, CreateApp, ListApps, RemoveApps, UpdateApps,
                             ShowSettings, ChangeSetting, OpenApp, UsageError>;

// `arguments` without the program name. --help anywhere before "--" asks
// for help; "--" ends the options of create, so a NAME or URL may start with
// a dash (the form's rules refuse such input anyway, with its own message).
Request read_command_line(const std::vector<std::string>& arguments);

}  // namespace vellmark::cli
