// VellmarkApp, the runtime inside every generated bundle: shows the site that
// the bundle's config.json names, in one window.
#include <cstdlib>

#include <vellmark/build_config.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bundle_location.hpp"
#include "common/app_config.hpp"
#include "common/error_line.hpp"
#include "common/file_io.hpp"
#include "common/link_rule.hpp"
#include "common/product_names.hpp"
#include "common/program_exit.hpp"
#include "common/result.hpp"
#include "common/runtime_stamp.hpp"
#include "desktop/app_identity.hpp"
#include "desktop/autostart.hpp"
#include "launcher_refresh.hpp"
#include "settings_choices.hpp"
#include "shell/app.hpp"
#include "shell/open_address.hpp"
#include "shell/process_paths.hpp"
#include "site_app_identity.hpp"
#include "start_arguments.hpp"

namespace {

// Read from a bundle's copy by `vellmark list` and `vellmark update`; kept by
// the linker although nothing here reads it.
[[gnu::used, gnu::retain]] constexpr char runtime_stamp[] = "VellmarkApp runtime version " VELLMARK_RUNTIME_VERSION;
static_assert(std::string_view(runtime_stamp).starts_with(vellmark::runtime_stamp_prefix));

// A start-up failure: the line on standard error, and the same text in a
// dialog, since a program started from a launcher has no terminal to show it.
// The answer is the status main ends with.
[[nodiscard]] int stop(const char* message, const std::string& description) {
  const std::string text = std::string(message) + ": " + description;
  vellmark::say_line({text});
  // Already on standard error: a dialog that cannot open changes nothing.
  static_cast<void>(shell::show_error_message(shell::application_name("VellmarkApp"), text));
  return vellmark::startup_failure_status;
}

// The window opens straight on the configured address, as a web view's own
// load: the address is never made part of a script, and the site's page is
// the only entry in the window's history.
shell::AppDescription runtime_description(const vellmark::AppConfig& config) {
  shell::AppDescription description;
  description.names = {.scheme = vellmark::names::scheme,
                       .page_api = vellmark::names::page_api,
                       .main_window = vellmark::names::main_window,
                       .environment_prefix = vellmark::names::environment_prefix};
  description.package_name = "VellmarkApp";
  description.display_name = config.title;
  description.version = "0.0.1";
  shell::WindowDef main;
  main.label = vellmark::names::main_window;
  main.url = config.url;
  main.title = config.title;
  main.inner_size = {1024.0, 768.0};
  main.resizable = true;
  // The site runs as in a browser tab: links and pop-ups, downloads,
  // permissions and notifications, its unread count, a browser's keys and
  // spell checking.
  main.conduct = shell::SiteConduct::browser_tab();
  // The first launch opens at the size above; later ones as the user left it.
  main.keeps_state = true;
  description.windows.push_back(main);
  // Links that leave the site go to the default browser under the same
  // rule as the maker's links.
  if (auto opener = shell::LinkOpener::compile(std::string(vellmark::link_rule), vellmark::build::opener_path)) {
    description.link_opener = std::make_shared<const shell::LinkOpener>(std::move(*opener));
  }
  return description;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vellmark;
  const auto start = runtime::read_start_arguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (!start) return stop("Failed to read the command line", start.error());
  auto executable = shell::executable_path();
  if (!executable) return stop("Failed to find executable path", "the system did not report it");
  auto location = runtime::config_location(*executable);
  if (!location) {
    return stop("Failed to open config.json", "the runtime " + executable->string() + " lies outside any bundle");
  }

  // The bundle's own file: a FIFO or a device in its place must not hold the
  // start up or feed it without end, and a link there is not the bundle's.
  const auto text = read_file(*location, app_config_limit, FinalLink::refuse);
  if (!text) return stop("Failed to open config.json", text.error());
  auto config = read_app_config(*text);
  if (!config) return stop("Failed to parse config.json", config.error());
  // Only a web site is shown, at lengths an app is made with.
  if (const Status shown = check_app_config(*config); !shown) return stop("Failed to parse config.json", shown.error());

  const auto dirs = desktop::xdg_dirs_from_environment();
  // Info.plist and icon.icns are read here once, for the launcher and the window.
  const desktop::BundleFacts facts = desktop::read_bundle_facts(runtime::bundle_folder(*executable));
  const auto autostart = desktop::autostart_folder(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
  const auto refresh = [&] {
    if (const Status refreshed = runtime::refresh_launcher(*executable, facts, *config, dirs); !refreshed) {
      vellmark::say_line({"Failed to register the app with the desktop: ", refreshed.error()});
    }
    if (const Status kept = runtime::refresh_autostart(*executable, facts, *config, autostart); !kept) {
      vellmark::say_line({"Failed to keep the app's start at login: ", kept.error()});
    }
  };
  auto description = runtime_description(*config);
  description.handed_address = start->address;
  runtime::add_site_app_identity(description, facts, dirs);
  shell::Handlers handlers;
  if (description.website_data) {
    const std::filesystem::path data = description.website_data->data;
    const app_settings::AppSettings settings = runtime::read_app_settings(data);
    description.page_choices = runtime::page_choices(data, settings);
    description.session = runtime::session_conduct(settings, start->at_login);
    description.settings = runtime::settings_fields(settings);
    const app_settings::SettingsPlace place{data, autostart, facts.bundle, facts.app_id, config->title, config->url};
    handlers.on_setting_changed = [place, name = config->title](const std::string& key, const std::string& value) {
      return runtime::change_from_window(place, name, key, value);
    };
    handlers.on_background_chosen = [data] {
      if (const Status kept = runtime::keep_background_on(data); !kept) {
        vellmark::say_line({"Settings in ", data.string(), " cannot be kept: ", kept.error()});
      }
    };
  }
  if (description.application_id.size() > desktop::longest_usable_app_id) {
    return stop("error running Vellmark App", "the app's identifier is longer than " +
                                                  std::to_string(desktop::longest_usable_app_id) + " characters");
  }
  // The launcher entry is looked after beside the first load, not before it
  // (a first launch writes the entry and every icon size); a start that only
  // hands over to the running app does it on its way out.
  std::thread refresher;
  handlers.on_startup = [&](shell::App&) { refresher = std::thread(refresh); };
  auto status = shell::run(std::move(description), std::move(handlers));
  if (refresher.joinable()) {
    refresher.join();
  } else {
    refresh();
  }
  if (!status) return stop("error running Vellmark App", status.error());
  return 0;
}
