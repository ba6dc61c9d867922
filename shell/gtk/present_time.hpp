#pragma once
// The time a request to bring a window to the front carries.
#include <gtk/gtk.h>

namespace shell::gtk {

// GTK would vouch for such a request with the time of this program's own
// last input, older than the user's work in the window now in front, and a
// window manager that guards the focus then leaves ours behind. A click on
// a notification or a new start reaches the program as a call without a
// time of its own, so the request carries the moment it is made: the X
// server's time now; elsewhere, what GTK chooses.
guint32 present_time(GtkWidget* window);

}  // namespace shell::gtk
