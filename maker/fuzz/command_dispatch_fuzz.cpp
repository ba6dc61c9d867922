// The command bridge's neutral side on any page message: the text is read by
// the shell's page protocol as a signed message from the maker's page, then
// dispatched through the maker's real command table (its names and argument
// keys) with bodies that only record what they get. A body runs exactly when
// the command exists and every argument is a string, and gets those strings
// unchanged; every call is answered exactly once; nothing throws. The checks that
// create_app and the preview apply to the texts run on them too: an address
// the native side accepts has a normal form that is its own normal form and
// holds no NUL, which a C library would cut short.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_request/form_rules.hpp"
#include "app_request/web_address.hpp"
#include "common/link_rule.hpp"
#include "maker/command_table.hpp"
#include "maker/commands.hpp"
#include "page_protocol.hpp"

namespace {

using nlohmann::json;
using vellmark::maker::CommandTable;

struct NoWindow : shell::Window {
  std::string name = "main";
  const std::string& label() const override { return name; }
  shell::App& app() override { std::abort(); }
  vellmark::Status eval(const std::string&) override { return {}; }
  vellmark::Status set_title(const std::string&) override { return {}; }
  vellmark::Status load(const std::string&) override { return {}; }
  void present() override {}
  vellmark::Status close() override { return {}; }
};

std::vector<std::string> last_call;
bool called = false;

const CommandTable& table() {
  static const auto opener = shell::LinkOpener::compile(std::string(vellmark::link_rule), "/bin/false");
  static const CommandTable recording = [] {
    CommandTable t = vellmark::maker::maker_commands(*opener);
    for (auto& [name, command] : t) {
      auto record = [](const std::vector<std::string>& args) -> vellmark::Result<json> {
        called = true;
        last_call = args;
        return json(true);
      };
      // Both kinds of body, run where dispatch says: here, at once.
      if (command.on_main) {
        command.on_main = [record](shell::Window&, const std::vector<std::string>& args) { return record(args); };
      } else {
        command.in_background = record;
      }
    }
    return t;
  }();
  return recording;
}

void check_form_texts(const std::string& name, const std::string& url) {
  vellmark::app_request::broken_form_rule(name, url);
  const auto normal = vellmark::app_request::normalise_web_address(url);
  if (!normal) return;
  if (normal->find('\0') != std::string::npos || url.find('\0') != std::string::npos) std::abort();
  const auto again = vellmark::app_request::normalise_web_address(*normal);
  if (!again || *again != *normal) std::abort();
}

}  // namespace

constexpr std::string_view token = "fuzz-token";

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Signed as the page-side script signs every message, so that what the
  // input says reaches the table; unsigned or foreign messages are refused
  // before it, which the protocol's own table covers.
  json message = json::parse(data, data + size, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return 0;
  message["token"] = token;
  message["kind"] = "invoke";
  const shell::MessageSource source{"main", "vellmark://localhost/index.html", true};
  const shell::PageMessage read =
      shell::read_page_message(message.dump(-1, ' ', false, json::error_handler_t::replace), source, token);
  const auto* call = std::get_if<shell::InvokeCall>(&read);
  if (!call) std::abort();
  const std::string& name = call->name;
  const json& args = call->args;

  NoWindow window;
  called = false;
  last_call.clear();
  int answers = 0;
  shell::CommandAnswer answer;
  vellmark::maker::dispatch(table(), window, name, args, shell::CommandReply([&](shell::CommandAnswer given) {
                              ++answers;
                              answer = std::move(given);
                            }),
                            [](vellmark::maker::Lane, std::function<void()> job) { job(); });
  if (answers != 1) std::abort();

  const auto command = table().find(name);
  bool runs = command != table().end();
  std::vector<std::string> expected;
  if (runs) {
    for (const std::string& key : command->second.keys) {
      const auto member = args.is_object() ? args.find(key) : args.end();
      if (member == args.end() || !member->is_string()) {
        runs = false;
        break;
      }
      expected.push_back(member->get<std::string>());
    }
  }
  if (called != runs || answer.resolved != runs) std::abort();
  if (runs && last_call != expected) std::abort();
  if (!runs && answer.rejection.empty()) std::abort();
  // The answer goes back to the page as JSON text.
  if (answer.resolved) shell::answer_text(answer.value);

  if (runs && expected.size() >= 2) check_form_texts(expected[0], expected[1]);
  return 0;
}
