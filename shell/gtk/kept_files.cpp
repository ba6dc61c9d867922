// The small files a program keeps in its site data folder (permissions,
// window state): read bounded, set aside when damaged, written atomically.
#include <glib/gstdio.h>

#include "backend.hpp"
#include "common/error_line.hpp"
#include "kept_file.hpp"
#include "site_data_care.hpp"

namespace shell::gtk {

// Only a text result gives the caller anything. A missing file is silent, a link or an unreadable
// file is reported and left in place, and an oversized one is moved away, so an empty result means
// "start from defaults" whatever the cause.
std::optional<std::string> GtkApp::read_kept(const char* name) {
  if (!description_.website_data) return std::nullopt;
  const std::filesystem::path& folder = description_.website_data->data;
  KeptFile kept = read_kept_file(folder / name);
  switch (kept.found) {
    case KeptFile::Found::nothing: return std::nullopt;
    case KeptFile::Found::link:
      vellmark::say_line({"Site data in ", folder.string(), ": ", name, " is a link; it is not followed"});
      return std::nullopt;
    case KeptFile::Found::too_large: set_aside_kept(name, "larger than 1 MiB"); return std::nullopt;
    case KeptFile::Found::unreadable:
      vellmark::say_line({"Site data in ", folder.string(), ": ", name, " cannot be read: ", kept.text});
      return std::nullopt;
    case KeptFile::Found::text: break;
  }
  return std::move(kept.text);
}

// Needs website_data to be set: it is dereferenced here without the test that read_kept makes
// first.
void GtkApp::set_aside_kept(const char* name, const std::string& reason) {
  const std::filesystem::path& folder = description_.website_data->data;
  // Never thrown away on a guess: the program starts afresh beside it.
  const std::filesystem::path path = folder / name;
  // On Linux a rename replaces an existing target, so the callback tells set_aside_name which
  // names are in use and an earlier damaged copy is not overwritten.
  const auto aside = set_aside_name(path, [](const std::filesystem::path& candidate) {
    return g_file_test(candidate.c_str(), G_FILE_TEST_EXISTS) != FALSE;
  });
  const bool moved = g_rename(path.c_str(), aside.c_str()) == 0;
  vellmark::say_line(
      {"Site data in ", folder.string(), " was damaged: ", name,
       (moved ? " is set aside as " + aside.filename().string() : std::string(" could not be set aside")), " (", reason,
       ")"});
}

void GtkApp::keep(const char* name, const std::string& text) {
  if (!description_.website_data || !site_data_takes_writes_) return;
  const std::filesystem::path& folder = description_.website_data->data;
  if (auto kept = write_kept_file(folder / name, text); !kept) {
    vellmark::say_line({"Site data in ", folder.string(), " cannot be kept: ", kept.error()});
    // The flag covers every name, not just this one: after one failed write, later calls return at
    // the top, so the failure is reported once and not at each save.
    site_data_takes_writes_ = false;
  }
}

}  // namespace shell::gtk
