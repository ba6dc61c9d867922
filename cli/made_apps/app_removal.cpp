/*
 * Takes one app apart in a fixed order and keeps a written record as it goes. A step that fails
 * puts its error in the result and returns at once, together with the lines gathered so far, so
 * the caller can still tell what has already gone. Things that are absent are passed over without
 * an error, which lets a second try run through the steps an earlier one finished.
 */
#include "app_removal.hpp"

#include <system_error>

#include "app_listing.hpp"
#include "desktop/autostart.hpp"
#include "desktop/launcher.hpp"
#include "trash.hpp"

namespace vellmark::made_apps {

namespace fs = std::filesystem;

namespace {

// A path that does not exist counts as success, since fs::remove reports an error only when a
// removal fails. A link is removed itself, not what it names.
Status remove_file(const fs::path& path) {
  std::error_code error;
  fs::remove(path, error);
  if (error) return Error{"cannot remove " + path.string() + ": " + error.message()};
  return Status::ok();
}

}  // namespace

Removal remove_made_app(const MadeApp& app, const desktop::XdgDirs& dirs, bool keep_data,
                        const std::optional<fs::path>& autostart) {
  Removal removal;
  std::error_code error;
  if (bundle_holds_app(app)) {
    const Trashed trashed = move_to_trash(app.bundle);
    switch (trashed.outcome) {
      case TrashOutcome::trashed: removal.done.push_back("moved " + app.bundle.string() + " to the trash"); break;
      case TrashOutcome::no_trash:
        removal.notes.push_back("left " + app.bundle.string() +
                                " in place: its file system has no trash; delete it yourself if you want it gone");
        break;
      case TrashOutcome::failed:
        removal.completed = Error{"cannot move " + app.bundle.string() + " to the trash: " + trashed.problem};
        return removal;
    }
  } else if (fs::exists(fs::symlink_status(app.bundle, error))) {
    // The status is taken without following links, so even a dangling link at the bundle's path
    // gets this note. When nothing is there, the removal goes on without a note.
    removal.notes.push_back("left " + app.bundle.string() + " in place: it is not this app's bundle any more");
  }

  if (!keep_data) {
    // The data folders are found by bundle_id, while the launcher files below are found by id, the
    // form used in the entry's file name.
    const auto folders = desktop::site_data_folders(dirs, app.bundle_id);
    for (const fs::path& folder : {folders.data, folders.cache}) {
      const fs::file_status status = fs::symlink_status(folder, error);
      if (!fs::exists(status)) continue;
      if (fs::is_symlink(status)) {
        // The link is the app's; what it names is not, and stays as it is.
        const fs::path named = fs::read_symlink(folder, error);
        if (auto removed = remove_file(folder); !removed) {
          removal.completed = removed;
          return removal;
        }
        removal.done.push_back("removed the link " + folder.string());
        removal.notes.push_back("left " + named.string() + " in place: " + folder.string() +
                                " was a link to it, and what a link names is not the app's");
        continue;
      }
      // Links inside the folder are removed as links; remove_all does not follow them.
      fs::remove_all(folder, error);
      if (error) {
        removal.completed = Error{"cannot remove " + folder.string() + ": " + error.message()};
        return removal;
      }
      removal.done.push_back("removed " + folder.string());
    }
  }

  const desktop::LauncherPaths paths = desktop::launcher_paths(dirs, app.id);
  for (const fs::path& icon : paths.icons) {
    if (auto removed = remove_file(icon); !removed) {
      removal.completed = removed;
      return removal;
    }
  }
  // Checked first so that the line about the start at login is added only when there was such an
  // entry.
  if (autostart && desktop::has_autostart_entry(*autostart, app.bundle_id)) {
    if (auto removed = desktop::remove_autostart_entry(*autostart, app.bundle_id); !removed) {
      removal.completed = removed;
      return removal;
    }
    removal.done.emplace_back("removed its start at login");
  }
  if (auto removed = remove_file(app.entry); !removed) {
    removal.completed = removed;
    return removal;
  }
  removal.done.push_back("removed the launcher entry " + app.entry.string() + " and its icons");
  return removal;
}

}  // namespace vellmark::made_apps
