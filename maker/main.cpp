// Vellmark, the maker: a form that turns a web site into an application bundle.
#include <iostream>

#include "app_description.hpp"
#include "command_table.hpp"
#include "commands.hpp"
#include "preview.hpp"

shell::AssetStore maker_page_assets();

int main() {
  using namespace vellmark::maker;
  const CommandTable commands = maker_commands();
  shell::Handlers handlers;
  handlers.on_window_event = on_window_event;
  handlers.on_command = [&commands](shell::Window& caller, const std::string& name, const nlohmann::json& args) {
    return dispatch(commands, caller, name, args);
  };
  auto status = shell::run(app_description(maker_page_assets()), std::move(handlers));
  if (!status) {
    std::cerr << "Error while running Vellmark: " << status.error() << std::endl;
    return 101;
  }
  return 0;
}
