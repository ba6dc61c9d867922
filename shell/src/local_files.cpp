/*
 * Keeps a set of canonical path texts and serves a file only when the requested path resolves to
 * one of them. Links are resolved again at each check, so a link is judged by where it points
 * then.
 */
#include "local_files.hpp"

#include "common/file_io.hpp"

namespace shell {

namespace {

std::string canonical_text(const std::filesystem::path& path) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(path, ec);
  // If resolving fails, the path is compared as it was given.
  return (ec ? path : canonical).string();
}

}  // namespace

void LocalFiles::allow(const std::filesystem::path& path) { files_.insert(canonical_text(path)); }

bool LocalFiles::allows(const std::filesystem::path& path) const { return files_.count(canonical_text(path)) > 0; }

vellmark::Result<std::string> LocalFiles::read(std::string_view path, bool from_application_page) const {
  if (!from_application_page) return vellmark::Error{"local files are only available to the application's pages"};
  const std::filesystem::path file(path);
  if (!file.is_absolute() || !allows(file)) return vellmark::Error{"not an allowed local file: " + file.string()};
  auto bytes = vellmark::read_file(file, local_file_limit);
  if (!bytes) return vellmark::Error{"cannot read " + file.string()};
  return bytes;
}

}  // namespace shell
