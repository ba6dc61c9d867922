// sips -z H W SRC --out DST: writes SRC, a PNG image, resampled to exactly
// H by W pixels as a PNG image at DST.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/file_io.hpp"
#include "decoded_cache.hpp"
#include "huge_page_buffer.hpp"
#include "png_resize.hpp"
#include "resize_request.hpp"

namespace {

using namespace vellmark::tools;

// Writes the resized picture to the target: the program's exit status.
int write_resized(const ResizeRequest& request, const vellmark::Result<std::string>& resized) {
  if (!resized) {
    std::cerr << "sips: " << request.source << ": " << resized.error() << '\n';
    return 1;
  }
  // A scratch picture: not worth a flush to the disk.
  if (const vellmark::Status written = vellmark::replace_file(request.target, *resized, {.sync = false}); !written) {
    std::cerr << "sips: " << written.error() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const vellmark::Result<ResizeRequest> parsed = parse_resize_args(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed) {
    std::cerr << "sips: " << parsed.error() << '\n';
    return 2;
  }
  const ResizeRequest& request = *parsed;

  // Ten runs on one picture make an icon set: only the first decodes it, the
  // others start from the picture it kept.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(request.source, error);
  const std::optional<vellmark::FileDescriptor> cache =
      !error && size >= min_kept_source_bytes && size <= max_source_bytes ? open_decoded_cache_folder() : std::nullopt;
  if (const std::optional<KeptPicture> kept = cache ? find_decoded(*cache, request.source.c_str()) : std::nullopt) {
    return write_resized(request, resize_picture(kept->picture, request.height, request.width));
  }

  const vellmark::Result<FileBytes> read = read_file_bytes(request.source, max_source_bytes);
  if (!read) {
    std::cerr << "sips: cannot read " << request.source << ": " << read.error() << '\n';
    return 1;
  }
  const std::string_view source = read->view();
  RgbaImage decoded;
  const bool keep = cache && source.size() >= min_kept_source_bytes;
  const int status =
      write_resized(request, resize_png(source, request.height, request.width, keep ? &decoded : nullptr));
  if (status == 0 && !decoded.pixels.empty()) keep_decoded(*cache, source, decoded);
  return status;
}
