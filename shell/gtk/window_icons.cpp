// The windows' icon from the PNG pictures in the description.
#include "backend.hpp"

namespace shell::gtk {

namespace {

// A window-manager icon property holds every pixel of every size: pictures
// above this side are scaled down rather than handed over whole.
constexpr int largest_side = 256;

GdkPixbuf* decode_png(const std::string& png) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return nullptr;
  bool written =
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  if (!gdk_pixbuf_loader_close(loader.get(), nullptr) || !written) return nullptr;
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!picture) return nullptr;
  int width = gdk_pixbuf_get_width(picture), height = gdk_pixbuf_get_height(picture);
  if (width > largest_side || height > largest_side) {
    double scale = static_cast<double>(largest_side) / std::max(width, height);
    return gdk_pixbuf_scale_simple(picture, std::max(1, static_cast<int>(width * scale)),
                                   std::max(1, static_cast<int>(height * scale)), GDK_INTERP_HYPER);
  }
  return GDK_PIXBUF(g_object_ref(picture));
}

}  // namespace

void set_window_icons(const std::vector<std::string>& pngs, const std::vector<GtkWebWindow*>& made) {
  GList* pictures = nullptr;
  for (const auto& png : pngs) {
    if (GdkPixbuf* picture = decode_png(png)) pictures = g_list_append(pictures, picture);
  }
  if (!pictures) return;
  // The default reaches windows made from now on only.
  gtk_window_set_default_icon_list(pictures);
  for (GtkWebWindow* window : made) gtk_window_set_icon_list(GTK_WINDOW(window->widget()), pictures);
  g_list_free_full(pictures, g_object_unref);
}

}  // namespace shell::gtk
