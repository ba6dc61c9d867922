#include "status_icon.hpp"

#include <string>

#include "backend.hpp"
#include "menu_model.hpp"
#include "unread_schedule.hpp"

namespace shell::gtk {

StatusIcon::StatusIcon(GtkApp& app) : app_(app) {
  const AppDescription& description = app.description();
  // The icon as the launcher entry installed it in the icon theme, under the
  // app's id; the id also tells the host this item from other programs'.
  indicator_.reset(app_indicator_new(description.application_id.c_str(), description.application_id.c_str(),
                                     APP_INDICATOR_CATEGORY_COMMUNICATIONS));
  const std::string& name = description.shown_name();
  app_indicator_set_title(indicator_.get(), name.c_str());

  GtkWidget* menu = gtk_menu_new();
  for (const MenuItem& item : status_icon_menu(name)) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
    g_object_set_data(G_OBJECT(entry), "vellmark-action", GINT_TO_POINTER(static_cast<int>(item.action)));
    g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* chosen, gpointer data) {
                       auto* self = static_cast<StatusIcon*>(data);
                       const auto action = static_cast<MenuAction>(
                           GPOINTER_TO_INT(g_object_get_data(G_OBJECT(chosen), "vellmark-action")));
                       self->app_.trace("", std::string("status icon: ") + gtk_menu_item_get_label(chosen));
                       if (action == MenuAction::Quit) {
                         self->app_.quit();
                       } else {
                         self->app_.present();
                       }
                     }),
                     this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    // The host's own click on the icon (a middle click; hosts without
    // Activate) shows the windows, as the first item does.
    if (item.action == MenuAction::ShowAll) app_indicator_set_secondary_activate_target(indicator_.get(), entry);
  }
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator_.get(), GTK_MENU(menu));
  app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
  app.trace("", "status icon shown");
}

StatusIcon::~StatusIcon() { app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE); }

void StatusIcon::show_badge(const DockBadge& badge) {
  const std::string label = status_label(badge);
  // The guide keeps the host from resizing the icon's place at each count.
  app_indicator_set_label(indicator_.get(), label.c_str(), "999999");
}

}  // namespace shell::gtk
