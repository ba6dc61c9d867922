#include "png_resize.hpp"

#include <new>
#include <vector>

#include "common/png_header.hpp"
#include "png_codec.hpp"
#include "resample.hpp"

namespace vellmark::tools {
namespace {

// Rows flow from the decoder through the resampler into the encoder.
Result<std::string> resize_rows(std::string_view png_bytes, int height, int width) {
  PngRowReader reader(png_bytes);
  if (!reader.error().empty()) return Error{reader.error()};
  PngRowWriter writer(width, height);
  if (!writer.error().empty()) return Error{writer.error()};

  bool flowed = true;
  if (reader.width() == width && reader.height() == height) {
    // The filter would leave a picture of the same size as it is.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height && flowed; ++y) {
      flowed = reader.read_row(row.data()) && writer.write_row(row.data());
    }
  } else {
    flowed = resample_lanczos3(
        reader.width(), reader.height(), width, height, [&reader](std::uint8_t* row) { return reader.read_row(row); },
        [&writer](const std::uint8_t* row) { return writer.write_row(row); });
  }
  if (!flowed || !reader.finish()) {
    return Error{!reader.error().empty() ? reader.error() : writer.error()};
  }
  std::optional<std::string> written = writer.finish();
  if (!written) return Error{writer.error()};
  return std::move(*written);
}

}  // namespace

Result<std::string> resize_png(std::string_view png_bytes, int height, int width) {
  if (!has_png_signature(png_bytes)) return Error{"not a PNG image"};
  try {
    return resize_rows(png_bytes, height, width);
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
}

}  // namespace vellmark::tools
