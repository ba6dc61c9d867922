// The page's open dialog: one or several files or folders, with named
// extension filters, a title and a default path.
#include <cctype>

#include "backend.hpp"

namespace shell::gtk {

namespace {

struct PendingDialog {
  GtkApp* app;
  WebKitScriptMessageReply* reply;
  GObjectPtr<JSCContext> context;
  bool multiple;
};

// GTK patterns are case-sensitive; "png" should also admit "PNG".
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      pattern += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

std::string text_of(const nlohmann::json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_of(const nlohmann::json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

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
        pending->app->allow_local_file(static_cast<gchar*>(it->data));  // picked files may be shown by the page
        paths.push_back(std::string(text.get()));
      }
      g_free(it->data);
    }
    g_slist_free(files);
    if (pending->multiple) answer = paths;
    else if (!paths.empty()) answer = paths[0];
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  GObjectPtr<JSCValue> text(jsc_value_new_string(pending->context.get(), answer.dump().c_str()));
  webkit_script_message_reply_return_value(pending->reply, text.get());
  webkit_script_message_reply_unref(pending->reply);
}

}  // namespace

void open_file_dialog(GtkApp& app, GtkWin& window, const nlohmann::json& options, WebKitScriptMessageReply* reply,
                      JSCContext* context) {
  bool directory = flag_of(options, "directory");
  bool multiple = flag_of(options, "multiple");
  std::string title = text_of(options, "title");
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.empty() ? (directory ? "Open Folder" : "Open File") : title.c_str(), GTK_WINDOW(window.widget()),
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
  std::string default_path = text_of(options, "defaultPath");
  if (!default_path.empty()) {
    std::error_code ignored;
    if (std::filesystem::is_directory(default_path, ignored)) {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), default_path.c_str());
    } else {
      gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), default_path.c_str());
    }
  }
  auto filters = options.find("filters");
  if (filters != options.end() && filters->is_array()) {
    for (const auto& filter : *filters) {
      GtkFileFilter* file_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(file_filter, text_of(filter, "name").c_str());
      auto extensions = filter.find("extensions");
      if (extensions != filter.end() && extensions->is_array()) {
        for (const auto& extension : *extensions) {
          if (extension.is_string()) gtk_file_filter_add_pattern(file_filter, any_case_pattern(extension).c_str());
        }
      }
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), file_filter);
    }
  }
  auto* pending = new PendingDialog{&app, webkit_script_message_reply_ref(reply),
                                    GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(context))), multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_widget_show(dialog);
}

}  // namespace shell::gtk
