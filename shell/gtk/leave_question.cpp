#include "leave_question.hpp"

namespace shell::gtk {

namespace {

enum Response { Stay = 1, Leave };

}  // namespace

LeaveQuestion::LeaveQuestion(GtkWindow* parent, WebKitScriptDialog* dialog, std::function<void(bool leave)> answered)
    : script_dialog_(webkit_script_dialog_ref(dialog)), answered_(std::move(answered)) {
  dialog_ = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                   "Leave this page?");
  gtk_window_set_title(GTK_WINDOW(dialog_), "Leave this page?");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog_), "Changes you made may not be saved.");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog_), "_Stay", Stay, "_Leave", Leave, nullptr);
  // An Enter pressed on the way keeps the work.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), Stay);
  gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
  g_signal_connect(dialog_, "response", G_CALLBACK(&LeaveQuestion::on_response), this);
  // It goes with its window, which may be before this object goes.
  g_signal_connect(dialog_, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<LeaveQuestion*>(self)->dialog_ = nullptr; }),
                   this);
  gtk_widget_show_all(dialog_);
}

LeaveQuestion::~LeaveQuestion() {
  if (dialog_) {
    g_signal_handlers_disconnect_by_data(dialog_, this);
    gtk_widget_destroy(dialog_);
  }
  // Unanswered (the window went first): the page stays as it is.
  if (answered_) {
    webkit_script_dialog_confirm_set_confirmed(script_dialog_, FALSE);
    webkit_script_dialog_close(script_dialog_);
  }
  webkit_script_dialog_unref(script_dialog_);
}

void LeaveQuestion::present() { gtk_window_present(GTK_WINDOW(dialog_)); }

void LeaveQuestion::on_response(GtkDialog*, gint response, gpointer data) {
  auto* self = static_cast<LeaveQuestion*>(data);
  // Closed without a button, or Escape: the page stays.
  const bool leave = response == Leave;
  webkit_script_dialog_confirm_set_confirmed(self->script_dialog_, leave);
  webkit_script_dialog_close(self->script_dialog_);
  g_signal_handlers_disconnect_by_data(self->dialog_, self);
  gtk_widget_destroy(self->dialog_);
  self->dialog_ = nullptr;
  auto answered = std::move(self->answered_);
  self->answered_ = nullptr;
  answered(leave);  // may delete this
}

}  // namespace shell::gtk
