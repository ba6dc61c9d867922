// Running on in the background: a close of the main window hides it, its
// pages go on (notifications, the unread count), a status icon shows the
// program is there, and Quit ends it. The offer to turn it on comes once the
// user allows a site's notifications, which would otherwise stop with the
// window.
#include "backend.hpp"
#include "site_window/kept_state.hpp"
#include "status_icon.hpp"

namespace shell::gtk {

namespace {

enum OfferResponse { KeepRunning = 1, NotNow };

}  // namespace

bool GtkApp::hides_on_close(const GtkWebWindow& window) const {
  return description_.session.runs_in_background && !quitting_ && !ending_ &&
         window.label() == description_.names.main_window;
}

bool GtkApp::starts_hidden(const std::string& label) const {
  return description_.session.starts_hidden && description_.session.runs_in_background &&
         label == description_.names.main_window;
}

void GtkApp::badge_told(const DockBadge& badge) {
  if (status_icon_) status_icon_->show_badge(badge);
}

void GtkApp::keep_running_in_background() {
  description_.session.runs_in_background = true;
  if (!status_icon_ && !description_.application_id.empty()) {
    status_icon_ = std::make_unique<StatusIcon>(*this);
    if (unread_badge_) status_icon_->show_badge(unread_badge_->told());
  }
}

void GtkApp::offer_background(GtkWebWindow& window) {
  if (!handlers_.on_background_chosen || description_.session.runs_in_background || background_offered_) return;
  background_offered_ = true;
  const std::string& name = description_.shown_name();
  GtkWidget* bar = gtk_info_bar_new_with_buttons("_Keep running", KeepRunning, "_Not now", NotNow, nullptr);
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_QUESTION);
  const std::string question = "Keep " + name + " running after its window is closed, to get its notifications?";
  GtkWidget* label = gtk_label_new(question.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_box_pack_start(GTK_BOX(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label, TRUE, TRUE, 0);
  g_signal_connect(bar, "response", G_CALLBACK(+[](GtkInfoBar* answered, gint response, gpointer data) {
                     auto* self = static_cast<GtkApp*>(data);
                     if (response == KeepRunning) {
                       self->trace("", "the user keeps the app running in the background");
                       self->keep_running_in_background();
                       self->handlers().on_background_chosen();
                     }
                     gtk_widget_destroy(GTK_WIDGET(answered));
                   }),
                   this);
  window.add_bar(bar, "offers: " + question);
}

void GtkWebWindow::hide_in_background() {
  // Kept as it is now, in case the session ends the program meanwhile.
  if (kept_state_) kept_state_->save();
  gtk_widget_hide(window_);
  app_.trace(label_, "hidden; the app runs on in the background");
}

}  // namespace shell::gtk
