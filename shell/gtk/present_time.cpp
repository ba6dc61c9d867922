// Apart from the other files: Xlib's headers define names (Status) that
// the shell's own types use.
#include "present_time.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace shell::gtk {

guint32 present_time(GtkWidget* window) {
#ifdef GDK_WINDOWING_X11
  if (GdkWindow* shown = gtk_widget_get_window(window); shown && GDK_IS_X11_WINDOW(shown)) {
    return gdk_x11_get_server_time(shown);
  }
#endif
  return GDK_CURRENT_TIME;
}

}  // namespace shell::gtk
