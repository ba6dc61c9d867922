// The page side of the shell: messages from the injected page API, checked
// before they reach the command handler.
#include <iostream>

#include "backend.hpp"

#include "shell/page_api.hpp"

namespace shell::gtk {

namespace {

struct GtkPageBridge final : PageBridge {
  void install(GtkWin& window) override { window.install_page_api(); }
};

std::string text_member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return {};
  auto member = object.find(key);
  return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
}

void answer(WebKitScriptMessageReply* reply, JSCContext* context, const nlohmann::json& value) {
  GObjectPtr<JSCValue> text(jsc_value_new_string(context, value.dump().c_str()));
  webkit_script_message_reply_return_value(reply, text.get());
}

}  // namespace

void GtkWin::install_page_api() {
  auto* manager = content_manager_.get();
  std::string source = page_api_script(app_.bridge_token());
  // Only the asset store's pages get the script at all: a site, or the
  // window's own notice after its page kept failing, runs none of it.
  const std::string pages = std::string(asset_origin) + "/*";
  const gchar* const allowed[] = {pages.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  g_signal_connect(manager, "script-message-with-reply-received::vellmark", G_CALLBACK(&GtkWin::on_script_message),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "vellmark", nullptr);
}

gboolean GtkWin::on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer data) {
  auto* self = static_cast<GtkWin*>(data);
  // Any page can post here, so nothing it sends may throw past this point.
  try {
    self->handle_page_message(message, reply);
  } catch (const std::exception& error) {
    webkit_script_message_reply_return_error_message(reply, error.what());
  }
  return TRUE;
}

void GtkWin::handle_page_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCContext* context = jsc_value_get_context(message);
  nlohmann::json request;
  if (jsc_value_is_string(message)) {
    GCharPtr text(jsc_value_to_string(message));
    request = nlohmann::json::parse(text.get(), nullptr, false);
  }
  const char* uri = webkit_web_view_get_uri(web_view_);
  if (!shows_asset_page(web_view_) || text_member(request, "token") != app_.bridge_token()) {
    std::string refusal =
        "native calls are not allowed for window `" + label_ + "` at " + (uri ? uri : "an unknown address");
    webkit_script_message_reply_return_error_message(reply, refusal.c_str());
    return;
  }

  const std::string kind = text_member(request, "kind");
  if (kind == "invoke") {
    const std::string name = text_member(request, "name");
    const nlohmann::json& args = request.contains("args") ? request["args"] : nlohmann::json();
    const auto& handler = app_.handlers().on_command;
    CommandAnswer result = handler ? handler(*this, name, args) : CommandAnswer::reject("command " + name + " not found");
    if (result.resolved) {
      answer(reply, context, result.value);
    } else {
      webkit_script_message_reply_return_error_message(reply, result.rejection.c_str());
    }
  } else if (kind == "dialog.open") {
    auto options = request.find("options");
    open_file_dialog(app_, *this, options != request.end() && options->is_object() ? *options : nlohmann::json::object(),
                     reply, context);
  } else {
    webkit_script_message_reply_return_error_message(reply, ("unknown page call " + kind).c_str());
  }
}

}  // namespace shell::gtk

std::shared_ptr<shell::PageBridge> shell::page_api() { return std::make_shared<gtk::GtkPageBridge>(); }
