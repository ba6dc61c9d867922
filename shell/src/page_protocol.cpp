/*
 * Turns the text a page posts into a call or a refusal, and a call's result back into text. The
 * page's origin and the token are checked before the kind is read, so a message that fails them is
 * refused in the same words whatever it asks for.
 */
#include "page_protocol.hpp"

namespace shell {

namespace {

std::string text_member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return {};
  auto member = object.find(key);
  return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
}

}  // namespace

PageMessage read_page_message(std::string_view text, const MessageSource& source, std::string_view token) {
  // Never throws: a malformed message is simply not a call.
  const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  // Text that does not parse is no object, so its token reads as empty; `token.empty()` keeps an
  // empty expected token from matching that.
  if (!source.asset_page || token.empty() || text_member(message, "token") != token) {
    return Refusal{"native calls are not allowed for window `" + std::string(source.window_label) + "` at " +
                   (source.address.empty() ? std::string("an unknown address") : std::string(source.address))};
  }
  const std::string kind = text_member(message, "kind");
  if (kind == "invoke") {
    // Only an object can have matched the token, so `message` needs no type check from here on.
    auto args = message.find("args");
    return InvokeCall{text_member(message, "name"), args != message.end() ? *args : nlohmann::json()};
  }
  if (kind == "dialog.open") {
    auto options = message.find("options");
    // Options of another type, such as a list or null, become an empty object, which keeps the
    // promise `OpenDialogCall` makes.
    return OpenDialogCall{options != message.end() && options->is_object() ? *options : nlohmann::json::object()};
  }
  return Refusal{"unknown page call " + kind};
}

std::string answer_text(const nlohmann::json& value) {
  // Invalid UTF-8 in a text is replaced rather than thrown about.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace shell
