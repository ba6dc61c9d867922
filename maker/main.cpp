// Vellmark, the maker: a form that turns a web site into an application bundle.
#include <vellmark/build_config.hpp>

#include <curl/curl.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "app_description.hpp"
#include "command_table.hpp"
#include "command_threads.hpp"
#include "commands.hpp"
#include "common/error_line.hpp"
#include "common/link_rule.hpp"
#include "common/program_exit.hpp"
#include "maker/updates/semver.hpp"
#include "preview.hpp"

shell::AssetStore maker_page_assets();

namespace {

int stop(const std::string& description) {
  vellmark::say_line({"Error while running Vellmark: ", description});
  return vellmark::startup_failure_status;
}

}  // namespace

int main() {
  using namespace vellmark;
  // Before any thread: update checks run on threads of their own.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  if (!updates::parse_version(build::version)) return stop(std::string("invalid version ") + build::version);
  auto opener = shell::LinkOpener::compile(std::string(link_rule), build::opener_path);
  if (!opener) return stop(opener.error());

  const maker::CommandTable commands = maker::maker_commands(*opener);
  // Never destroyed: the program ends below without waiting for its threads.
  auto* threads = new maker::CommandThreads();
  const maker::Launcher launch = [threads](maker::Lane lane, std::function<void()> job) {
    threads->start(lane, std::move(job));
  };
  shell::Handlers handlers;
  handlers.on_window_event = maker::on_window_event;
  handlers.on_command = [&commands, &launch](shell::Window& caller, const std::string& name, const nlohmann::json& args,
                                             shell::CommandReply reply) {
    maker::dispatch(commands, caller, name, args, std::move(reply), launch);
  };
  auto description = maker::app_description(maker_page_assets());
  // A previewed site's links that leave it go where the made app's would.
  description.link_opener = std::make_shared<const shell::LinkOpener>(*opener);
  auto status = shell::run(std::move(description), std::move(handlers));
  const int code = status ? 0 : stop(status.error());
  // Closing the maker ends it at once: an update check still waiting on the
  // network is abandoned, and a build is cut off where it stands — its
  // answer was never given, so nothing half-written is reported as made.
  std::cout.flush();
  std::cerr.flush();
  std::_Exit(code);
}
