#pragma once
// `vellmark` without arguments: becomes the maker's window program.
#include <filesystem>
#include <string>

namespace vellmark::cli {

// Replaces this process by the maker, with no arguments and the same
// environment, so the desktop sees one process and its exit status is the
// maker's. Returns only when that failed, with the reason.
std::string start_maker(const std::filesystem::path& maker);

}  // namespace vellmark::cli
