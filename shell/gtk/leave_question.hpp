#pragma once
// The page's own "leave this page?" question (its beforeunload), asked of
// the user in a dialog over the window: Stay keeps the page, Leave lets the
// close, quit, reload or navigation that asked go on.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace shell::gtk {

class LeaveQuestion {
 public:
  // `answered(leave)` is called once, when the user has chosen.
  LeaveQuestion(GtkWindow* parent, WebKitScriptDialog* dialog, std::function<void(bool leave)> answered);
  ~LeaveQuestion();
  LeaveQuestion(const LeaveQuestion&) = delete;
  LeaveQuestion& operator=(const LeaveQuestion&) = delete;

  void present();

 private:
  static void on_response(GtkDialog*, gint response, gpointer data);

  WebKitScriptDialog* script_dialog_;
  GtkWidget* dialog_;
  std::function<void(bool leave)> answered_;
};

}  // namespace shell::gtk
