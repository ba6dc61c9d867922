#pragma once
// The maker's native commands: argument checking with the bridge's own
// rejection texts, then the command's body — on the main thread, or away
// from it for work that waits on the network, the disk or other programs.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app.hpp"

namespace vellmark::maker {

using Args = std::vector<std::string>;
// The answer the page's call resolves with, or the reason it is rejected.
using Answer = Result<nlohmann::json>;

// Where a background body runs.
enum class Lane {
  own_thread,  // at once, beside anything else
  builds,      // one after another: two builds never share the bundle-path settings
};

struct Command {
  std::vector<std::string> keys;  // string arguments, in the order they are read
  // Runs on the main thread with the calling window.
  std::function<Answer(shell::Window& caller, const Args& args)> on_main = {};
  // Or runs in the background and never touches a window, so the windows
  // keep responding meanwhile.
  std::function<Answer(const Args& args)> in_background = {};
  Lane lane = Lane::own_thread;
};

using CommandTable = std::map<std::string, Command, std::less<>>;

// Starts `job` in the given lane.
using Launcher = std::function<void(Lane lane, std::function<void()> job)>;

// Checks the arguments, then runs the body where the command says and
// answers through `reply` once it is done.
void dispatch(const CommandTable& table, shell::Window& caller, const std::string& name, const nlohmann::json& args,
              shell::CommandReply reply, const Launcher& launch);

// "null", "boolean `true`", "integer `5`", ...: how a wrong argument is named.
std::string describe_json_type(const nlohmann::json& value);

}  // namespace vellmark::maker
