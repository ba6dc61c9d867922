// The page side of the shell: messages from the injected page API, checked
// before they reach the command handler.

#include "backend.hpp"

#include "page_api_script.hpp"
#include "page_protocol.hpp"
#include "shell/page_api.hpp"

namespace shell::gtk {

namespace {

struct GtkPageBridge final : PageBridge {
  void install(GtkWebWindow& window) override { window.install_page_api(); }
};

// Settles the page's promise; runs on the main loop, whichever thread
// answered. The references keep the reply usable after its window is gone.
struct Settlement {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  CommandAnswer answer;
};

gboolean settle(gpointer data) {
  std::unique_ptr<Settlement> settlement(static_cast<Settlement*>(data));
  if (settlement->answer.resolved) {
    GObjectPtr<JSCValue> text(jsc_value_new_string(settlement->context, answer_text(settlement->answer.value).c_str()));
    webkit_script_message_reply_return_value(settlement->reply, text.get());
  } else {
    webkit_script_message_reply_return_error_message(settlement->reply, settlement->answer.rejection.c_str());
  }
  webkit_script_message_reply_unref(settlement->reply);
  g_object_unref(settlement->context);
  return G_SOURCE_REMOVE;
}

CommandReply reply_on_main_loop(WebKitScriptMessageReply* reply, JSCContext* context) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  return CommandReply([reply, context](CommandAnswer answer) {
    g_main_context_invoke(nullptr, settle, new Settlement{reply, context, std::move(answer)});
  });
}

}  // namespace

void GtkWebWindow::install_page_api() {
  auto* manager = content_manager_.get();
  const ShellNames& names = app_.names();
  std::string source = page_api_script(names, app_.bridge_token());
  // Only the asset store's pages get the script at all: a site, or the
  // window's own notice after its page kept failing, runs none of it.
  const std::string pages = names.asset_origin() + "/*";
  const gchar* const allowed[] = {pages.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  const std::string signal = "script-message-with-reply-received::" + names.page_api;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(&GtkWebWindow::on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, names.page_api.c_str(), nullptr);
}

gboolean GtkWebWindow::on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                         gpointer data) {
  // Any page can post here: what it sends is read into a call or a refusal,
  // and every failure after that is an answer to the page.
  static_cast<GtkWebWindow*>(data)->handle_page_message(message, reply);
  return TRUE;
}

void GtkWebWindow::handle_page_message(JSCValue* message, WebKitScriptMessageReply* reply) noexcept {
  GCharPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
  const char* uri = webkit_web_view_get_uri(web_view_);
  const MessageSource source{label_, uri ? uri : "", app_.shows_asset_page(web_view_)};
  PageMessage request = read_page_message(text ? text.get() : "", source, app_.bridge_token());

  if (auto* refusal = std::get_if<Refusal>(&request)) {
    webkit_script_message_reply_return_error_message(reply, refusal->text.c_str());
  } else if (auto* call = std::get_if<InvokeCall>(&request)) {
    CommandReply answer = reply_on_main_loop(reply, jsc_value_get_context(message));
    const auto& handler = app_.handlers().on_command;
    if (handler)
      handler(*this, call->name, call->args, answer);
    else
      answer.reject("command " + call->name + " not found");
  } else if (auto* dialog = std::get_if<OpenDialogCall>(&request)) {
    open_file_dialog(app_, *this, dialog->options, reply, jsc_value_get_context(message));
  }
}

}  // namespace shell::gtk

std::shared_ptr<shell::PageBridge> shell::page_api() { return std::make_shared<gtk::GtkPageBridge>(); }
