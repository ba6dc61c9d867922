#pragma once
// The last picture sips decoded, kept as 8-bit RGBA for the next run on the
// same source. Making an icon set runs sips ten times on one picture, and
// for a large photograph inflating its pixel data is most of each run; with
// this only the first run inflates it. The copy is found by the source's
// bytes (their length and checksum), never by its name or time, so a
// changed source is always decoded afresh.
#include <filesystem>
#include <optional>
#include <string_view>

#include "file_bytes.hpp"
#include "rgba_image.hpp"

namespace vellmark::tools {

// A smaller source decodes faster than its kept copy could be read back,
// so it is neither kept nor looked for.
inline constexpr std::size_t min_kept_source_bytes = std::size_t{1} << 20;

// Where the copy lives: a folder in the user's runtime folder (memory-backed,
// private to the user, emptied at log-out), or nothing when there is none.
std::optional<std::filesystem::path> decoded_cache_folder();

// The picture decoded from the bytes the file `source` holds now, if kept in
// `folder`; its pixels are read where they lie in the kept file.
struct KeptPicture {
  MappedFile file;
  RgbaView picture;
};
std::optional<KeptPicture> find_decoded(const std::filesystem::path& folder, const std::filesystem::path& source);

// Keeps `picture` (at most max_decoded_bytes) as the one decoded from `source`, replacing whatever was
// kept. Best effort: a folder that takes no writes only costs the next run
// a decode.
void keep_decoded(const std::filesystem::path& folder, std::string_view source, const RgbaImage& picture);

}  // namespace vellmark::tools
