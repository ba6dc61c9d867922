// The sips stand-in's decode, resample and encode on any bytes. Whatever it
// accepts, it answers with a PNG of exactly the requested size, as read back
// by libpng's own simplified reader rather than by our row reader. And
// whatever file the quick decoder takes, libpng must take too, with the
// same pixels.
//
// libpng checks each chunk's CRC, and as a system library it gives the
// fuzzer no coverage to find its way past that check; so unless the first
// byte's top bit says otherwise, the CRCs are put right before decoding and
// changed bytes reach the decoder.
#include <png.h>
#include <zlib.h>

#include <string>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "plain_png.hpp"
#include "png_codec.hpp"
#include "png_resize.hpp"

namespace {

std::uint32_t be32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void put_be32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// Rewrites the CRC of every whole chunk after the signature.
void fix_crcs(std::string& png) {
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = be32(png, at);
    if (length > png.size() - at - 12) break;
    const auto* type_and_data = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    put_be32(png, at + 8 + length, static_cast<std::uint32_t>(crc32(0, type_and_data, 4 + length)));
    at += 12 + static_cast<std::size_t>(length);
  }
}

// Aborts unless libpng gives the quick decoder's pixels for a file the
// quick decoder takes.
void compare_decoders(std::string_view file) {
  const std::unique_ptr<vellmark::tools::PlainPngRows> quick = vellmark::tools::PlainPngRows::open(file, 16384);
  if (!quick) return;
  vellmark::tools::PngRowReader reference(file, vellmark::tools::PngDecoder::libpng_only);
  if (!reference.error().empty() || reference.width() != quick->width() || reference.height() != quick->height())
    std::abort();
  std::vector<std::uint8_t> want(static_cast<std::size_t>(quick->width()) * 4);
  std::vector<std::uint8_t> got(want.size());
  for (int y = 0; y < quick->height(); ++y) {
    if (!reference.read_row(want.data())) std::abort();
    quick->read_row(got.data());
    if (want != got) std::abort();
  }
  if (!reference.finish()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Two bytes of requested size, kept small so each run stays quick; the
  // rest is the file.
  const int height = 1 + data[0] % 48;
  const int width = 1 + data[1] % 48;
  std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  if ((data[0] & 0x80) == 0 && bytes.size() >= 8) fix_crcs(bytes);
  const std::string_view file(bytes);
  compare_decoders(file);

  const vellmark::Result<std::string> resized = vellmark::tools::resize_png(file, height, width);
  if (!resized) {
    if (resized.error().empty()) std::abort();
    return 0;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, resized->data(), resized->size())) std::abort();
  if (image.width != static_cast<png_uint_32>(width) || image.height != static_cast<png_uint_32>(height)) std::abort();
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) std::abort();
  return 0;
}
