// Pop-ups on their way to the screen: shown once they have something to
// show, closed when their first navigation became a download
// (shell/src/download_windows.hpp), or handed to the default browser when
// they turn out to be a page for a tab.

#include "backend.hpp"
#include "download_windows.hpp"
#include "site_window/new_window_requests.hpp"
#include "site_window/page_watch.hpp"

namespace shell::gtk {

void GtkWebWindow::on_ready_to_show(WebKitWebView*, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(self->web_view_);
  GdkRectangle asked{};
  webkit_window_properties_get_geometry(properties, &asked);
  self->app_.trace(self->label_,
                   "ready: toolbar " + std::to_string(webkit_window_properties_get_toolbar_visible(properties)) +
                       ", location bar " +
                       std::to_string(webkit_window_properties_get_locationbar_visible(properties)) + ", size " +
                       std::to_string(asked.width) + "x" + std::to_string(asked.height) + " (its opener's " +
                       std::to_string(self->opener_size_.first) + "x" + std::to_string(self->opener_size_.second) +
                       ")" + (self->popup_unless_tab_ ? ", a pop-up or else a tab" : ""));
  if (self->popup_unless_tab_ &&
      !has_popup_features({asked.width, asked.height}, {self->opener_size_.first, self->opener_size_.second})) {
    self->new_windows_->open_in_browser(self->page_watch_->address());
    static_cast<void>(self->close());  // closing a window of ours cannot fail
    return;
  }
  if (asked.width > 0 && asked.height > 0) {
    gtk_window_set_default_size(GTK_WINDOW(self->window_), asked.width, asked.height);
  }
  self->ready_ = true;
  self->ready_at_ = std::chrono::steady_clock::now();
  self->consider_showing();
}

void GtkWebWindow::consider_showing() {
  if (opener_label_.empty() || closing_) return;
  PopupProgress progress;
  progress.ready = ready_;
  progress.page_shown = page_shown_;
  progress.load_failed = load_failed_;
  progress.became_download = became_download_;
  progress.loading = page_watch_->loading() || navigation_asked_ || download_coming_;
  if (ready_) {
    progress.held = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ready_at_);
  }
  const PopupShowing showing = popup_showing(progress);
  if (showing != PopupShowing::Wait && show_timer_) {
    g_source_remove(show_timer_);
    show_timer_ = 0;
  }
  switch (showing) {
    case PopupShowing::Close:
      app_.trace(label_, "closes: its first page became a download");
      static_cast<void>(close());  // closing a window of ours cannot fail
      return;
    case PopupShowing::Show:
      if (on_screen_) return;
      on_screen_ = true;
      app_.trace(label_, "shown");
      gtk_widget_show_all(window_);
      gtk_widget_grab_focus(GTK_WIDGET(web_view_));
      return;
    case PopupShowing::Wait:
      // Looked at again shortly: the waits are counted from readiness.
      if (ready_ && !show_timer_) {
        show_timer_ = g_timeout_add(
            50,
            [](gpointer data) -> gboolean {
              auto* self = static_cast<GtkWebWindow*>(data);
              self->show_timer_ = 0;
              self->consider_showing();
              return G_SOURCE_REMOVE;
            },
            this);
      }
      return;
  }
}

void GtkWebWindow::on_view_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // The page agreed to a close the user asked for.
  if (self->close_asked_) {
    self->finish_close();
    return;
  }
  // window.close() closes a window that a page opened; the program's own
  // windows stay, as a tab the user opened would.
  if (!self->opener_label_.empty()) static_cast<void>(self->close());
}

}  // namespace shell::gtk
