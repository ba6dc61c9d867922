/*
 * Carries one call from the page to a command's body and back. dispatch looks the name up, gathers
 * the arguments in key order and either rejects the call or runs the body, directly or through the
 * launcher; answer_with then turns the body's Answer into a resolve or a reject.
 */
#include "command_table.hpp"
#include "common/value_kind.hpp"

namespace vellmark::maker {

std::string describe_json_type(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return std::string(json::null_kind);
    case nlohmann::json::value_t::boolean: return json::boolean_kind(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
    // dump() writes the number as JSON text, so -7 is named as integer `-7`.
    case nlohmann::json::value_t::number_unsigned: return json::integer_kind(value.dump());
    case nlohmann::json::value_t::number_float: return json::float_kind(value.dump());
    case nlohmann::json::value_t::array: return std::string(json::sequence_kind);
    case nlohmann::json::value_t::object: return std::string(json::map_kind);
    case nlohmann::json::value_t::string: return json::string_kind(value.dump());
    default: return "value";
  }
}

namespace {

void answer_with(const shell::CommandReply& reply, Answer answer) {
  if (answer)
    reply.resolve(std::move(*answer));
  else
    reply.reject(answer.error());
}

}  // namespace

void dispatch(const CommandTable& table, shell::Window& caller, const std::string& name, const nlohmann::json& args,
              shell::CommandReply reply, const Launcher& launch) {
  auto command = table.find(name);
  if (command == table.end()) return reply.reject("command " + name + " not found");

  std::vector<std::string> values;
  for (const auto& key : command->second.keys) {
    const std::string head = "invalid args `" + key + "` for command `" + name + "`: ";
    // Null or an array counts as missing the first key; a command without keys does not look at
    // `args`.
    auto member = args.is_object() ? args.find(key) : args.end();
    if (!args.is_object() || member == args.end()) {
      return reply.reject(head + "command " + name + " missing required key " + key);
    }
    if (!member->is_string()) {
      return reply.reject(head + json::invalid_type(describe_json_type(*member), "a string"));
    }
    values.push_back(member->get<std::string>());
  }
  const Command& body = command->second;
  if (body.on_main) return answer_with(reply, body.on_main(caller, values));
  // The job may run after this call has returned, so it holds its own copies of the body and the
  // reply and takes over the values.
  launch(body.lane, [run = body.in_background, values = std::move(values), reply] { answer_with(reply, run(values)); });
}

}  // namespace vellmark::maker
