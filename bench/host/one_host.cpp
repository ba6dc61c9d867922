// A measuring stand-in, not a product: several site apps in one host
// process, each with a web context and data folders of its own (so its own
// page process and storage), drawn as the runtime draws without a GPU.
// It shows what one process for all of a user's apps would hold against a
// process per app.
//
//   one_host_bench DATA_FOLDER ADDRESS...
#include <webkit2/webkit2.h>

#include <string>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 3) {
    g_printerr("usage: one_host_bench DATA_FOLDER ADDRESS...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string folder = std::string(argv[1]) + "/app" + std::to_string(i - 1);
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", (folder + "/data").c_str(), "base-cache-directory",
                                        (folder + "/cache").c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    g_object_unref(settings);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[i]);
    gtk_widget_show_all(window);
  }
  gtk_main();
  return 0;
}
