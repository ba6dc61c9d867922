// vellmark, the command: the maker's window without arguments, or Create
// from a script. Links no GTK and starts no web engine.
#include <vellmark/build_config.hpp>

#include <iostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "command_line.hpp"
#include "common/result.hpp"
#include "create_command.hpp"
#include "maker/app_creation.hpp"
#include "maker/site_icon/network_fetch.hpp"
#include "shell/process_paths.hpp"
#include "start_maker.hpp"

namespace {

using namespace vellmark;

constexpr std::string_view help_text =
    "\n"
    "Without arguments, vellmark opens the Vellmark window.\n"
    "\n"
    "  create NAME URL    write NAME.app for the web site at URL into your\n"
    "                     Downloads folder, add it to the applications menu\n"
    "                     and print the bundle's path\n"
    "  --icon FILE.png    the app's icon (by default Vellmark's own picture)\n"
    "  --icon site        the largest square PNG icon the site at URL declares,\n"
    "                     or Vellmark's own picture when it has none of 128\n"
    "                     pixels or more; a file named site is given as ./site\n"
    "  --help             show this help\n"
    "  --version          show the version\n"
    "\n"
    "NAME holds letters and spaces only; URL starts with http:// or https://.\n"
    "Exit status: 0 done, 1 the app could not be built, 2 arguments refused.\n";

// The maker's own status for a start that failed.
constexpr int exit_start_failed = vellmark::startup_failure_status;

int start_maker() {
  auto image = shell::running_image();
  if (!image) {
    std::cerr << "Error while running Vellmark: cannot find where vellmark lies" << std::endl;
    return exit_start_failed;
  }
  // Beside this program in the maker's bundle. Returns only on failure; the
  // reason is taken before anything is written, as standard error is the
  // maker's once it runs.
  const std::string failure = cli::start_maker(image->parent_path() / VELLMARK_MAKER_FILE);
  std::cerr << "Error while running Vellmark: " << failure << std::endl;
  return exit_start_failed;
}

int create(const cli::CreateApp& request) {
  auto outcome = cli::run_create(request, maker::real_build_environment(shell::resource_folder()),
                                 desktop::xdg_dirs_from_environment(), site_icon::network_fetch());
  std::cout << outcome.out << std::flush;
  std::cerr << outcome.err << std::flush;
  return outcome.status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return std::visit(
      [](const auto& request) -> int {
        using Kind = std::decay_t<decltype(request)>;
        if constexpr (std::is_same_v<Kind, cli::StartMaker>) {
          return start_maker();
        } else if constexpr (std::is_same_v<Kind, cli::ShowHelp>) {
          std::cout << cli::usage_text << help_text;
          return 0;
        } else if constexpr (std::is_same_v<Kind, cli::ShowVersion>) {
          std::cout << "vellmark " << build::version << "\n";
          return 0;
        } else if constexpr (std::is_same_v<Kind, cli::CreateApp>) {
          return create(request);
        } else {
          std::cerr << "vellmark: " << request.problem << "\n" << cli::usage_text;
          return cli::exit_refused;
        }
      },
      cli::read_command_line(arguments));
}
