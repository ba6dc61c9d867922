// The small files a program keeps in its site data folder (permissions,
// window state): read bounded, set aside when damaged, written atomically.
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <iostream>

#include "backend.hpp"
#include "common/file_io.hpp"
#include "site_data_care.hpp"

namespace shell::gtk {

namespace {

constexpr std::size_t largest_kept_file = 1 << 20;

}  // namespace

std::optional<std::string> GtkApp::read_kept(const char* name) {
  if (!description_.website_data) return std::nullopt;
  const std::filesystem::path& folder = description_.website_data->data;
  const std::filesystem::path path = folder / name;
  GStatBuf facts;
  if (g_lstat(path.c_str(), &facts) != 0) return std::nullopt;  // none kept yet
  // Never read through a link: keeping replaces the link, not what it names.
  if (S_ISLNK(facts.st_mode)) {
    std::cerr << "Site data in " << folder.string() << ": " << name << " is a link; it is not followed" << std::endl;
    return std::nullopt;
  }
  if (S_ISREG(facts.st_mode) && static_cast<std::size_t>(facts.st_size) > largest_kept_file) {
    set_aside_kept(name, "larger than 1 MiB");
    return std::nullopt;
  }
  // Read without waiting and only as a regular file: a FIFO in its place
  // would hold the start up before its window, a device feed it for ever.
  auto text = vellmark::read_file(path, largest_kept_file, vellmark::FinalLink::refuse);
  if (!text) {
    std::cerr << "Site data in " << folder.string() << ": " << name << " cannot be read: " << text.error() << std::endl;
    return std::nullopt;
  }
  return std::move(*text);
}

void GtkApp::set_aside_kept(const char* name, const std::string& reason) {
  const std::filesystem::path& folder = description_.website_data->data;
  // Never thrown away on a guess: the program starts afresh beside it.
  const std::filesystem::path path = folder / name;
  const auto aside = set_aside_name(path, [](const std::filesystem::path& candidate) {
    return g_file_test(candidate.c_str(), G_FILE_TEST_EXISTS) != FALSE;
  });
  const bool moved = g_rename(path.c_str(), aside.c_str()) == 0;
  std::cerr << "Site data in " << folder.string() << " was damaged: " << name
            << (moved ? " is set aside as " + aside.filename().string() : std::string(" could not be set aside"))
            << " (" << reason << ")" << std::endl;
}

void GtkApp::keep(const char* name, const std::string& text) {
  if (!description_.website_data || !site_data_takes_writes_) return;
  const std::filesystem::path& folder = description_.website_data->data;
  GError* failure = nullptr;
  // Written beside and renamed over: a crash leaves the old or the new.
  if (!g_file_set_contents_full((folder / name).c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &failure)) {
    GErrorPtr owned(failure);
    std::cerr << "Site data in " << folder.string() << " cannot be kept: " << failure->message << std::endl;
    site_data_takes_writes_ = false;
  }
}

}  // namespace shell::gtk
