/*
 * Hands the path to GIO's g_file_trash and sorts what comes back into the three outcomes.
 */
#include "trash.hpp"

#include <gio/gio.h>

namespace vellmark::made_apps {

Trashed move_to_trash(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  const bool moved = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (moved) return {TrashOutcome::trashed, ""};
  // Built before the error is cleared below, as the message belongs to it.
  Trashed result{
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED) ? TrashOutcome::no_trash : TrashOutcome::failed,
      error ? error->message : "unknown error"};
  g_clear_error(&error);
  return result;
}

}  // namespace vellmark::made_apps
