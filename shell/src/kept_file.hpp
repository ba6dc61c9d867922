#pragma once
// The small files a program keeps in its site data folder (permissions,
// window state): read bounded and never through a link, written atomically.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace shell {

inline constexpr std::size_t largest_kept_file = 1 << 20;

struct KeptFile {
  // `link`: never read through a link (keeping replaces the link, not what
  // it names); `too_large`: over largest_kept_file, to be set aside.
  enum class Found { nothing, link, too_large, unreadable, text };
  Found found = Found::nothing;
  std::string text;  // the file's text, or for `unreadable` the reason
};

// Read without waiting and only as a regular file: a FIFO in its place
// would hold the start up before its window, a device feed it for ever.
KeptFile read_kept_file(const std::filesystem::path& path);

// Written beside and renamed over, readable by the user alone: a crash
// leaves the old or the new. The error is the reason.
vellmark::Status write_kept_file(const std::filesystem::path& path, std::string_view text);

}  // namespace shell
