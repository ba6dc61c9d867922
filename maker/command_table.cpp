#include "command_table.hpp"

namespace vellmark::maker {

std::string describe_json_type(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    default: return "value";
  }
}

shell::CommandAnswer dispatch(const CommandTable& table, shell::Window& caller, const std::string& name,
                              const nlohmann::json& args) {
  auto command = table.find(name);
  if (command == table.end()) return shell::CommandAnswer::reject("command " + name + " not found");

  std::vector<std::string> values;
  for (const auto& key : command->second.keys) {
    const std::string head = "invalid args `" + key + "` for command `" + name + "`: ";
    auto member = args.is_object() ? args.find(key) : args.end();
    if (!args.is_object() || member == args.end()) {
      return shell::CommandAnswer::reject(head + "command " + name + " missing required key " + key);
    }
    if (!member->is_string()) {
      return shell::CommandAnswer::reject(head + "invalid type: " + describe_json_type(*member) + ", expected a string");
    }
    values.push_back(member->get<std::string>());
  }
  auto answer = command->second.body(caller, values);
  if (!answer) return shell::CommandAnswer::reject(answer.error());
  return shell::CommandAnswer::resolve(std::move(*answer));
}

}  // namespace vellmark::maker
