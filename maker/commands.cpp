#include "commands.hpp"

#include <vellmark/build_config.hpp>

#include <iostream>
#include <mutex>

#include "maker/builder/bundle_builder.hpp"
#include "maker/builder/bundle_layout.hpp"
#include "desktop/launcher.hpp"
#include "maker/builder/home_folder.hpp"
#include "maker/settings.hpp"
#include "maker/updates/link_commands.hpp"
#include "preview.hpp"
#include "shell/process_paths.hpp"
#include "maker/updates/update_check.hpp"

namespace vellmark::maker {

namespace {

// Puts a new bundle into the applications menu. The bundle is what Create
// promises: a launcher entry that cannot be written is reported, and the
// Create still succeeded.
void register_with_desktop(const std::string& name, const std::string& url) {
  std::string bundle;
  {
    auto& app_folder = app_folder_path();
    std::lock_guard lock(app_folder.mutex);
    bundle = app_folder.text;
  }
  auto dirs = desktop::xdg_dirs_from_environment();
  auto failed = dirs ? desktop::register_bundle(*dirs, bundle, name, url)
                     : std::optional<std::string>("the home folder is unknown");
  if (failed) std::cerr << "Failed to register the app with the desktop: " << *failed << std::endl;
}

}  // namespace

CommandTable maker_commands(const shell::LinkOpener& opener) {
  CommandTable table;
  table["create_app"] = {{"name", "url", "icon"}, nullptr, [](const Args& args) -> Answer {
                           builder::BuildEnvironment environment;
                           environment.home = builder::real_home_folder();
                           environment.resource_folder = shell::resource_folder();
                           environment.sips = builder::resolve_tool(environment.resource_folder, build::sips_path);
                           environment.iconutil =
                               builder::resolve_tool(environment.resource_folder, build::iconutil_path);
                           environment.address_placeholder = build::website_url;
                           bool created = builder::create_app(environment, {args[0], args[1], args[2]});
                           if (created) register_with_desktop(args[0], args[1]);
                           return nlohmann::json(created);
                         },
                         Lane::builds};
  table["open_preview_window"] = {{"name", "url"}, [](shell::Window& caller, const Args& args) -> Answer {
                                    auto answer = open_preview_window(caller.app(), args[0], args[1]);
                                    if (!answer) {
                                      std::cerr << "Failed to open preview window: " << answer.error() << std::endl;
                                      return shell::Error{answer.error()};
                                    }
                                    return nlohmann::json(*answer);
                                  }};
  table["check_for_updates"] = {{}, nullptr, [](const Args&) -> Answer {
                                  auto newer = updates::check_for_updates(updates::default_update_check());
                                  if (!newer) return shell::Error{"Could not check for updates: " + newer.error()};
                                  return nlohmann::json(*newer);
                                }};
  table["download_update"] = {{}, nullptr, [&opener](const Args&) -> Answer {
                                updates::download_update(opener);
                                return nlohmann::json(nullptr);
                              }};
  table["open_web_link"] = {{"url"}, nullptr, [&opener](const Args& args) -> Answer {
                              updates::open_web_link(opener, args[0]);
                              return nlohmann::json(nullptr);
                            }};
  return table;
}

}  // namespace vellmark::maker
