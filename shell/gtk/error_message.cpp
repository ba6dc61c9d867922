// A modal error message for failures that happen before any window exists:
// a program started from a launcher has no terminal to show its reason.
#include "backend.hpp"

namespace shell {

Status show_error_message(const std::string& title, const std::string& text) {
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Let the server see the window go before the process ends.
  while (gtk_events_pending()) gtk_main_iteration();
  return Status::ok();
}

}  // namespace shell
