#pragma once
// The last picture sips decoded, kept as 8-bit RGBA for the next run on the
// same source. Making an icon set runs sips ten times on one picture, and
// for a large photograph inflating its pixel data is most of each run; with
// this only the first run inflates it.
//
// The copy is found by the SHA-256 of the source's whole bytes, never by its
// name, time or a plain checksum: a checksum can be matched by a forged file
// of the same length, which would then be given the earlier picture. It is
// kept only in a folder no one else can write to: the user's runtime folder,
// owned by the user with mode 0700 and not a link, where it lies in a folder
// of the same kind; anywhere else another user could plant the pixels or
// make a link choose where the copy is written, so nothing is kept or read
// there, and sips just decodes.
#include <optional>
#include <string_view>

#include "common/file_descriptor.hpp"
#include "common/file_io.hpp"
#include "rgba_image.hpp"

namespace vellmark::tools {

// A smaller source decodes faster than its kept copy could be read back,
// so it is neither kept nor looked for.
inline constexpr std::size_t min_kept_source_bytes = std::size_t{1} << 20;

// The folder the copy lives in, opened, made in the runtime folder when
// missing; nothing when there is no such folder that only the user can
// write to, or no quick hash.
std::optional<FileDescriptor> open_decoded_cache_folder();

// The picture decoded from the bytes the file `source` holds now, if kept in
// `folder` and the source is a PNG of its size; its pixels are read where
// they lie in the kept file.
struct KeptPicture {
  MappedFile file;
  RgbaView picture;
};
std::optional<KeptPicture> find_decoded(const FileDescriptor& folder, const char* source);

// Keeps `picture` (at most max_decoded_bytes) as the one decoded from `source`, replacing whatever was
// kept. Best effort: a folder that takes no writes only costs the next run
// a decode.
void keep_decoded(const FileDescriptor& folder, std::string_view source, const RgbaImage& picture);

}  // namespace vellmark::tools
