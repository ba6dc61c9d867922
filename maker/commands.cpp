#include "commands.hpp"

#include <vellmark/build_config.hpp>

#include <iostream>

#include "maker/builder/bundle_builder.hpp"
#include "maker/builder/bundle_layout.hpp"
#include "maker/builder/home_folder.hpp"
#include "maker/updates/link_commands.hpp"
#include "preview.hpp"
#include "maker/updates/update_check.hpp"

namespace vellmark::maker {

CommandTable maker_commands(const shell::LinkOpener& opener) {
  using Args = std::vector<std::string>;
  CommandTable table;
  table["create_app"] = {{"name", "url", "icon"}, [](shell::Window& caller, const Args& args) {
                           builder::BuildEnvironment environment;
                           environment.home = builder::real_home_folder();
                           environment.resource_folder = caller.app().resource_path("");
                           environment.sips = builder::resolve_tool(environment.resource_folder, build::sips_path);
                           environment.iconutil = builder::resolve_tool(environment.resource_folder, build::iconutil_path);
                           environment.address_placeholder = build::website_url;
                           return nlohmann::json(builder::create_app(environment, {args[0], args[1], args[2]}));
                         }};
  table["open_preview_window"] = {{"name", "url"}, [](shell::Window& caller, const Args& args) {
                                    auto answer = open_preview_window(caller.app(), args[0], args[1]);
                                    if (!answer) {
                                      std::cerr << "Failed to open preview window: " << answer.error() << std::endl;
                                      return nlohmann::json(nullptr);
                                    }
                                    return nlohmann::json(*answer);
                                  }};
  table["check_for_updates"] = {{}, [](shell::Window&, const Args&) {
                                  return nlohmann::json(updates::check_for_updates(updates::default_update_check()));
                                }};
  table["download_update"] = {{}, [&opener](shell::Window&, const Args&) {
                                updates::download_update(opener);
                                return nlohmann::json(nullptr);
                              }};
  table["open_web_link"] = {{"url"}, [&opener](shell::Window&, const Args& args) {
                              updates::open_web_link(opener, args[0]);
                              return nlohmann::json(nullptr);
                            }};
  return table;
}

}  // namespace vellmark::maker
