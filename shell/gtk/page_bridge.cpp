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

void answer(WebKitScriptMessageReply* reply, JSCContext* context, const nlohmann::json& value) {
  GObjectPtr<JSCValue> text(jsc_value_new_string(context, value.dump().c_str()));
  webkit_script_message_reply_return_value(reply, text.get());
}

}  // namespace

void GtkWin::install_page_api() {
  auto* manager = content_manager_.get();
  std::string source = page_api_script(app_.bridge_token());
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  g_signal_connect(manager, "script-message-with-reply-received::vellmark", G_CALLBACK(&GtkWin::on_script_message),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "vellmark", nullptr);
}

gboolean GtkWin::on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer data) {
  auto* self = static_cast<GtkWin*>(data);
  JSCContext* context = jsc_value_get_context(message);
  nlohmann::json request;
  if (jsc_value_is_string(message)) {
    GCharPtr text(jsc_value_to_string(message));
    request = nlohmann::json::parse(text.get(), nullptr, false);
  }
  const char* uri = webkit_web_view_get_uri(self->web_view_);
  bool signed_by_page_api = request.is_object() && request.value("token", "") == self->app_.bridge_token();
  if (!self->shows_asset_page() || !signed_by_page_api) {
    std::string refusal = "native calls are not allowed for window `" + self->label_ + "` at " +
                          (uri ? uri : "an unknown address");
    webkit_script_message_reply_return_error_message(reply, refusal.c_str());
    return TRUE;
  }

  const std::string kind = request.value("kind", "");
  if (kind == "invoke") {
    const std::string name = request.value("name", "");
    const nlohmann::json& args = request.contains("args") ? request["args"] : nlohmann::json();
    const auto& handler = self->app_.handlers().on_command;
    CommandAnswer result = handler ? handler(*self, name, args) : CommandAnswer::reject("command " + name + " not found");
    if (result.resolved) {
      answer(reply, context, result.value);
    } else {
      webkit_script_message_reply_return_error_message(reply, result.rejection.c_str());
    }
  } else if (kind == "dialog.open") {
    open_file_dialog(self->app_, *self, request.value("options", nlohmann::json::object()), reply, context);
  } else {
    webkit_script_message_reply_return_error_message(reply, ("unknown page call " + kind).c_str());
  }
  return TRUE;
}

}  // namespace shell::gtk

std::shared_ptr<shell::PageBridge> shell::page_api() { return std::make_shared<gtk::GtkPageBridge>(); }
