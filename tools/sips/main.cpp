// sips -z H W SRC --out DST: writes SRC, a PNG image, resampled to exactly
// H by W pixels as a PNG image at DST.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/file_io.hpp"
#include "decoded_cache.hpp"
#include "file_bytes.hpp"
#include "png_resize.hpp"
#include "resize_request.hpp"

int main(int argc, char** argv) {
  using namespace vellmark::tools;
  const vellmark::Result<ResizeRequest> parsed = parse_resize_args(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed) {
    std::cerr << "sips: " << parsed.error() << '\n';
    return 2;
  }
  const ResizeRequest& request = *parsed;

  const vellmark::Result<FileBytes> read = read_file_bytes(request.source, max_source_bytes);
  if (!read) {
    std::cerr << "sips: cannot read " << request.source << ": " << read.error() << '\n';
    return 1;
  }
  const std::string_view source = read->view();
  // Ten runs on one picture make an icon set: only the first decodes it.
  const std::optional<std::filesystem::path> cache =
      source.size() >= min_kept_source_bytes ? decoded_cache_folder() : std::nullopt;
  const std::optional<KeptPicture> kept = cache ? find_decoded(*cache, source) : std::nullopt;
  RgbaImage decoded;
  const vellmark::Result<std::string> resized =
      kept ? resize_picture(kept->picture, request.height, request.width)
           : resize_png(source, request.height, request.width, cache ? &decoded : nullptr);
  if (!resized) {
    std::cerr << "sips: " << request.source << ": " << resized.error() << '\n';
    return 1;
  }
  // A scratch picture: not worth a flush to the disk.
  if (const vellmark::Status written = vellmark::replace_file(request.target, *resized, {.sync = false}); !written) {
    std::cerr << "sips: " << written.error() << '\n';
    return 1;
  }
  if (!kept && !decoded.pixels.empty()) keep_decoded(*cache, source, decoded);
  return 0;
}
