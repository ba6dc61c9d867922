#pragma once
// What the local-file scheme serves: only to the application's own pages,
// and only files the user picked in the open dialog or the application
// named; never any path a page asks for.
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace shell {

class LocalFiles {
 public:
  // Kept by canonical path, so another spelling of an allowed file (a link,
  // "..") is the same file and nothing else is.
  void allow(const std::filesystem::path& path);
  bool allows(const std::filesystem::path& path) const;

  // The bytes of the file at `path` (decoded from the request) for a page
  // that is (`from_application_page`) or is not one of the application's
  // own, or the text of the refusal.
  vellmark::Result<std::string> read(std::string_view path, bool from_application_page) const;

 private:
  std::set<std::string> files_;
};

// A page shows a picture the user picked; nothing larger is read into memory.
inline constexpr std::size_t local_file_limit = 256u << 20;

}  // namespace shell
