/*
 * Frees GLib results at the end of their scope by pairing std::unique_ptr with the release call
 * each kind needs. A null result needs no check, since unique_ptr does not call its deleter for
 * null.
 */
#pragma once
// Owners for the GLib objects the tests use as an independent reader.
#include <gio/gio.h>

#include <memory>

namespace vellmark::desktop::testing {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFreeString {
  void operator()(gchar* text) const { g_free(text); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GKeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

// Drops one reference, so it must be given one the caller owns, not a borrowed pointer.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GStringPtr = std::unique_ptr<gchar, GFreeString>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileFree>;

}  // namespace vellmark::desktop::testing
