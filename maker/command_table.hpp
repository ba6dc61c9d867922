#pragma once
// The maker's native commands: argument checking with the bridge's own
// rejection texts, then the command's body.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app.hpp"

namespace vellmark::maker {

struct Command {
  std::vector<std::string> keys;  // string arguments, in the order they are read
  // The answer the page's call resolves with, or the reason it is rejected.
  std::function<shell::Result<nlohmann::json>(shell::Window& caller, const std::vector<std::string>& args)> body;
};

using CommandTable = std::map<std::string, Command, std::less<>>;

shell::CommandAnswer dispatch(const CommandTable& table, shell::Window& caller, const std::string& name,
                              const nlohmann::json& args);

// "null", "boolean `true`", "integer `5`", ...: how a wrong argument is named.
std::string describe_json_type(const nlohmann::json& value);

}  // namespace vellmark::maker
