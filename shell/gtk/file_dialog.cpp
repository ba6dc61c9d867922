// The page's open dialog: one or several files or folders, with named
// extension filters, a title and a default path.
#include "backend.hpp"
#include "dialog_options.hpp"

namespace shell::gtk {

namespace {

// The page's request outlives open_file_dialog, which shows the dialog and returns: this record
// carries what on_response needs to answer later. The answer goes back as JSON text: null, one
// path or an array of paths.
struct PendingDialog {
  GtkApp* app;
  // A reference of its own, taken in open_file_dialog and given back once the answer is sent.
  WebKitScriptMessageReply* reply;
  GObjectPtr<JSCContext> context;
  bool multiple;
};

// Takes over the record and frees it on return, so it must run only once per dialog. Any response
// but accept, closing the window included, answers null.
void on_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  nlohmann::json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    nlohmann::json paths = nlohmann::json::array();
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* it = files; it; it = it->next) {
      // The page gets text: a name that is not UTF-8 cannot be handed over.
      GCharPtr text(g_filename_to_utf8(static_cast<gchar*>(it->data), -1, nullptr, nullptr, nullptr));
      if (text) {
        // Gets the name in the file system's own encoding, not the converted text.
        pending->app->allow_local_file(static_cast<gchar*>(it->data));  // picked files may be shown by the page
        paths.push_back(std::string(text.get()));
      }
      g_free(it->data);
    }
    g_slist_free(files);
    // One file picked gives ["/a/b"] with multiple and "/a/b" without. If no name converts, that
    // is [] or null.
    if (pending->multiple)
      answer = paths;
    else if (!paths.empty())
      answer = paths[0];
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // The page receives a string holding JSON, so even no choice arrives as the text null.
  GObjectPtr<JSCValue> text(jsc_value_new_string(pending->context.get(), answer.dump().c_str()));
  webkit_script_message_reply_return_value(pending->reply, text.get());
  webkit_script_message_reply_unref(pending->reply);
}

}  // namespace

void open_file_dialog(GtkApp& app, GtkWebWindow& window, const nlohmann::json& options, WebKitScriptMessageReply* reply,
                      JSCContext* context) {
  const OpenDialogRequest request = read_dialog_options(options);
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      request.title.c_str(), GTK_WINDOW(window.widget()),
      request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), request.multiple);
  if (!request.default_path.empty()) {
    std::error_code ignored;
    if (std::filesystem::is_directory(request.default_path, ignored)) {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), request.default_path.c_str());
    } else {
      gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), request.default_path.c_str());
    }
  }
  for (const auto& filter : request.filters) {
    GtkFileFilter* file_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(file_filter, filter.name.c_str());
    for (const auto& pattern : filter.patterns) gtk_file_filter_add_pattern(file_filter, pattern.c_str());
    // The chooser takes over the new filter's floating reference, so nothing is released here.
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), file_filter);
  }
  auto* pending = new PendingDialog{&app, webkit_script_message_reply_ref(reply),
                                    GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(context))), request.multiple};
  // From here the record belongs to on_response.
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_widget_show(dialog);
}

}  // namespace shell::gtk
