#include "png_resize.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

#include "tools/iconutil/png_header.hpp"

namespace vellmark::tools {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

std::string message_of(GError* error, const char* fallback) {
    return error != nullptr ? error->message : fallback;
}

}  // namespace

ResizedPng resize_png(std::string_view png_bytes, int height, int width) {
    if (!has_png_signature(png_bytes)) return {std::nullopt, "not a PNG image"};

    // The PNG loader by name, so the decoder never second-guesses the format.
    GError* raw_error = nullptr;
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", &raw_error));
    ErrorPtr error(raw_error);
    if (!loader) return {std::nullopt, "no PNG decoder: " + message_of(error.get(), "unknown")};

    const bool written = gdk_pixbuf_loader_write(
        loader.get(), reinterpret_cast<const guchar*>(png_bytes.data()), png_bytes.size(),
        &raw_error);
    error.reset(raw_error);
    raw_error = nullptr;
    // Close even after a failed write: the loader insists on it.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &raw_error : nullptr);
    if (written) error.reset(raw_error);
    if (!written || !closed) {
        return {std::nullopt, "cannot decode PNG: " + message_of(error.get(), "damaged data")};
    }
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
    if (decoded == nullptr) return {std::nullopt, "cannot decode PNG: no image"};

    // Icons are RGBA whatever the source; adding alpha before scaling also
    // lets the scaler weight colours by coverage.
    GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
    if (!rgba) return {std::nullopt, "out of memory"};

    // HYPER integrates over each output pixel's footprint, so even 1024 to 16
    // averages instead of aliasing.
    GObjectPtr<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(rgba.get(), width, height,
                                                         GDK_INTERP_HYPER));
    if (!scaled) return {std::nullopt, "out of memory"};

    gchar* buffer = nullptr;
    gsize size = 0;
    // zlib level 4 writes files about 5% larger than the default level 6 in
    // a quarter of the time; the maker waits for ten of these per bundle.
    if (!gdk_pixbuf_save_to_buffer(scaled.get(), &buffer, &size, "png", &raw_error,
                                   "compression", "4", nullptr)) {
        error.reset(raw_error);
        return {std::nullopt, "cannot encode PNG: " + message_of(error.get(), "unknown")};
    }
    std::string out(buffer, size);
    g_free(buffer);
    return {std::move(out), {}};
}

}  // namespace vellmark::tools
