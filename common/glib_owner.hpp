#pragma once
// Owners for what GLib hands over with full transfer, each released by its
// own free function: one template for every kind, so that a new kind is one
// line here rather than another deleter.
#include <glib-object.h>

#include <memory>

namespace vellmark {

template <auto release>
struct GLibRelease {
  template <class T>
  void operator()(T* owned) const {
    release(owned);
  }
};

// Owns a T that `release` frees.
template <class T, auto release>
using GLibOwner = std::unique_ptr<T, GLibRelease<release>>;

template <class T>
using GObjectPtr = GLibOwner<T, g_object_unref>;
using GCharPtr = GLibOwner<gchar, g_free>;
using GErrorPtr = GLibOwner<GError, g_error_free>;
using GKeyFilePtr = GLibOwner<GKeyFile, g_key_file_free>;

}  // namespace vellmark
