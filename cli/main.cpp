// vellmark, the command: the maker's window without arguments, or Create
// from a script. Links no GTK and starts no web engine.
#include <vellmark/build_config.hpp>

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "app_commands.hpp"
#include "cli/made_apps/made_app.hpp"
#include "command_line.hpp"
#include "common/bundle_layout.hpp"
#include "common/file_io.hpp"
#include "common/program_exit.hpp"
#include "common/result.hpp"
#include "create_command.hpp"
#include "creation/app_creation.hpp"
#include "creation/builder/maker_resources.hpp"
#include "creation/site_icon/network_fetch.hpp"
#include "desktop/autostart.hpp"
#include "help_text.hpp"
#include "shell/process_paths.hpp"
#include "start_maker.hpp"

namespace {

using namespace vellmark;

// The maker's own status for a start that failed.
constexpr int exit_start_failed = vellmark::startup_failure_status;

int start_maker() {
  // From Contents/Helpers/vellmark, the two parent_path calls below lead to Contents, where the
  // MacOS folder and the maker's file name are added.
  auto image = shell::running_image();
  if (!image) {
    std::cerr << "Error while running Vellmark: cannot find where vellmark lies" << std::endl;
    return exit_start_failed;
  }
  // In the MacOS folder beside this program's Helpers folder in the maker's
  // bundle. Returns only on failure; the reason is taken before anything is
  // written, as standard error is the maker's once it runs.
  const std::string failure =
      cli::start_maker(image->parent_path().parent_path() / bundle::macos_folder / VELLMARK_MAKER_FILE);
  std::cerr << "Error while running Vellmark: " << failure << std::endl;
  return exit_start_failed;
}

// Writes and flushes standard output before standard error, so on a terminal the results come
// before the complaints. The status goes back unchanged and becomes the program's exit status.
int report(const cli::Outcome& outcome) {
  std::cout << outcome.out << std::flush;
  std::cerr << outcome.err << std::flush;
  return outcome.status;
}

// Does not go through with_home: run_create is handed the folder lookup as it came out, also when
// it found nothing, and has to deal with that itself.
int create(const cli::CreateApp& request) {
  return report(cli::run_create(request, creation::real_build_environment(shell::resource_folder()),
                                desktop::xdg_dirs_from_environment(), site_icon::network_fetch()));
}

// Unwraps the user's folders for the commands that cannot do without them. When they are not
// found, `run` is not called and the outcome is exit_failed. The folders live in this call, so
// `run` must not keep a reference to them.
template <class Run>
cli::Outcome with_home(const Run& run) {
  const auto dirs = desktop::xdg_dirs_from_environment();
  if (!dirs) return {cli::exit_failed, "", "vellmark: cannot find your home folder (HOME is not set)\n"};
  return run(*dirs);
}

// The runtime stays empty when the resource folder is not found or read_file gives an error; the
// version is set either way. A command that gets this value must therefore expect an empty
// runtime.
cli::ThisVellmark this_vellmark() {
  cli::ThisVellmark self{"", build::version};
  if (auto resources = shell::resource_folder()) {
    auto bytes = read_file(*resources / builder::runtime_resource, made_apps::runtime_file_limit);
    if (bytes) self.runtime = std::move(*bytes);
  }
  return self;
}

// getenv gives null for a variable that is not set, and both results are passed on unchecked.
std::optional<std::filesystem::path> autostart() {
  return desktop::autostart_folder(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
}

// The question goes to standard error, which keeps standard output for the command's results. End
// of input counts as no, and so does every answer but the four below: "YES" is a no.
bool ask_on_terminal(const std::string& question) {
  std::cerr << question << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

}  // namespace

// What can throw here is allocation and the standard library's own failures,
// which end the program as an uncaught exception does.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  // Leaves out the program's own name, so a bare `vellmark` gives an empty list.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return std::visit(
      [](const auto& request) -> int {
        using Kind = std::decay_t<decltype(request)>;
        // The branch is chosen at compile time for each request type, which is why a branch may
        // use members that only its own type has, such as request.yes.
        if constexpr (std::is_same_v<Kind, cli::StartMaker>) {
          return start_maker();
        } else if constexpr (std::is_same_v<Kind, cli::ShowHelp>) {
          if (request.command.empty()) std::cout << cli::usage_text;
          std::cout << cli::help_for(request.command);
          return 0;
        } else if constexpr (std::is_same_v<Kind, cli::ShowVersion>) {
          std::cout << "vellmark " << build::version << "\n";
          return 0;
        } else if constexpr (std::is_same_v<Kind, cli::CreateApp>) {
          return create(request);
        } else if constexpr (std::is_same_v<Kind, cli::ListApps>) {
          // this_vellmark is called inside the lambda, so the runtime is read from disk only after
          // the folders were found.
          return report(with_home([&](const auto& dirs) { return cli::run_list(request, dirs, this_vellmark()); }));
        } else if constexpr (std::is_same_v<Kind, cli::RemoveApps>) {
          // A default-made Confirm when the request already says yes or standard input is not a
          // terminal: a script is then not left waiting at a prompt.
          const cli::Confirm confirm = request.yes || !::isatty(STDIN_FILENO) ? cli::Confirm() : ask_on_terminal;
          return report(with_home(
              [&](const auto& dirs) { return cli::run_remove(request, dirs, this_vellmark(), confirm, autostart()); }));
        } else if constexpr (std::is_same_v<Kind, cli::UpdateApps>) {
          return report(with_home([&](const auto& dirs) { return cli::run_update(request, dirs, this_vellmark()); }));
        } else if constexpr (std::is_same_v<Kind, cli::ShowSettings>) {
          return report(with_home([&](const auto& dirs) { return cli::run_settings(request, dirs, this_vellmark()); }));
        } else if constexpr (std::is_same_v<Kind, cli::ChangeSetting>) {
          return report(
              with_home([&](const auto& dirs) { return cli::run_set(request, dirs, this_vellmark(), autostart()); }));
        } else if constexpr (std::is_same_v<Kind, cli::OpenApp>) {
          return report(with_home([&](const auto& dirs) { return cli::run_open(request, dirs, this_vellmark()); }));
        } else {
          // Takes the request types without a branch above. Each needs a `problem`, so a new type
          // with neither a branch nor that member does not compile.
          std::cerr << "vellmark: " << request.problem << "\n" << cli::usage_text;
          return cli::exit_refused;
        }
      },
      cli::read_command_line(arguments));
}
