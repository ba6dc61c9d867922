#pragma once
// Light or dark windows as the desktop says: GTK 3 reads only its own
// setting, so the settings portal's colour scheme is read at start and
// followed as it changes, unless the app's own choice says light or dark.
#include <gio/gio.h>

#include <cstdint>
#include <optional>

#include "common/glib_owner.hpp"
#include "shell/app.hpp"

namespace shell::gtk {

class DesktopAppearance {
 public:
  explicit DesktopAppearance(Appearance chosen);
  ~DesktopAppearance();
  DesktopAppearance(const DesktopAppearance&) = delete;
  DesktopAppearance& operator=(const DesktopAppearance&) = delete;

 private:
  void apply();
  void on_read(GVariant* reply);

  Appearance chosen_;
  bool toolkit_prefers_dark_ = false;  // GTK's own setting, as it was at start
  std::optional<std::uint32_t> desktop_scheme_;
  vellmark::GObjectPtr<GDBusConnection> bus_;
  vellmark::GObjectPtr<GCancellable> cancellable_;
  guint subscription_ = 0;
};

}  // namespace shell::gtk
