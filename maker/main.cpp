// Vellmark, the maker: a form that turns a web site into an application bundle.
#include <vellmark/build_config.hpp>

#include <iostream>

#include "app_description.hpp"
#include "command_table.hpp"
#include "commands.hpp"
#include "maker/updates/link_rule.hpp"
#include "preview.hpp"
#include "maker/updates/semver.hpp"

shell::AssetStore maker_page_assets();

namespace {

int stop(const std::string& description) {
  std::cerr << "Error while running Vellmark: " << description << std::endl;
  return 101;
}

}  // namespace

int main() {
  using namespace vellmark;
  if (!updates::parse_version(build::version)) return stop(std::string("invalid version ") + build::version);
  auto opener = shell::LinkOpener::compile(std::string(updates::link_rule), build::opener_path);
  if (!opener) return stop(opener.error());

  const maker::CommandTable commands = maker::maker_commands(*opener);
  shell::Handlers handlers;
  handlers.on_window_event = maker::on_window_event;
  handlers.on_command = [&commands](shell::Window& caller, const std::string& name, const nlohmann::json& args) {
    return maker::dispatch(commands, caller, name, args);
  };
  auto status = shell::run(maker::app_description(maker_page_assets()), std::move(handlers));
  if (!status) return stop(status.error());
  return 0;
}
