#include "desktop/png_check.hpp"

#include <png.h>

#include <vector>

namespace vellmark::desktop {

bool png_decodes(std::string_view png, std::uint32_t side) {
  if (side == 0 || side > largest_checked_side) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // libpng's simplified reader reports every fault, a bad checksum or image
  // data that ends early included, as a failed call rather than a jump.
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return false;
  if (image.width != side || image.height != side) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

}  // namespace vellmark::desktop
