#pragma once
// The program's icon among the desktop's status icons while it runs in the
// background (a StatusNotifierItem, through libayatana-appindicator): the
// unread count beside it where the host shows labels, and a menu that shows
// the program's windows or quits it. Where no status-icon host runs, none is
// shown, and a host that starts later picks it up.
#include <libayatana-appindicator/app-indicator.h>

#include "common/glib_owner.hpp"

namespace shell {
struct DockBadge;
}

namespace shell::gtk {

class GtkApp;

class StatusIcon {
 public:
  explicit StatusIcon(GtkApp& app);
  ~StatusIcon();
  StatusIcon(const StatusIcon&) = delete;
  StatusIcon& operator=(const StatusIcon&) = delete;

  void show_badge(const DockBadge& badge);

 private:
  GtkApp& app_;
  vellmark::GObjectPtr<AppIndicator> indicator_;
};

}  // namespace shell::gtk
