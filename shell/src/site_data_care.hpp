#pragma once
// Looking after the folder where a program's web engine keeps sites' data,
// before the engine opens it: a damaged store is set aside (never deleted),
// so the engine starts a fresh one beside it instead of failing on every
// write for ever; a folder that cannot take writes is reported. Either way
// the program goes on and shows its site.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.hpp"

namespace shell {

// The engine's stores that a crash, a full disk or a cut copy can damage.
inline constexpr std::string_view cookie_store_file = "cookies.sqlite";
inline constexpr std::string_view local_storage_folder = "localstorage";
inline constexpr std::string_view local_storage_suffix = ".localstorage";

enum class StoreState {
  Sound,         // an SQLite database, or an empty file (an empty database)
  NotADatabase,  // no SQLite header: garbage, or cut inside its first page
  CutShort,      // shorter than the page count its header states
};

// Judges an SQLite file from its first 100 bytes (fewer when the file is
// shorter) and its size. `has_log`: a non-empty write-ahead log lies beside
// it, which may still hold pages the file lacks, so its length proves nothing.
StoreState sqlite_store_state(std::string_view head, std::uint64_t file_size, bool has_log);

using vellmark::set_aside_name;

struct SiteDataCheck {
  std::vector<std::string> lines;  // one per finding, each naming the folder
  bool takes_writes = true;
};

// Checks the cookie store and every local-storage database in `folder`,
// moves each damaged one aside with its journal files, and tries a write in
// the folder. No lines when all is well (or the folder is new).
SiteDataCheck look_after_site_data(const std::filesystem::path& folder);

}  // namespace shell
