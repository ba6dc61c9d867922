/*
 * Turns a PNG, or a picture already decoded, into a PNG of the requested size, row by row. Both
 * entry points feed one template, which pulls rows from its source, resamples them, or copies them
 * when the size is unchanged, and pushes them into the encoder. The source is finished before the
 * encoder, so a file damaged after its pixel data gives an error and no picture.
 */
#include "png_resize.hpp"

#include <cstring>
#include <new>
#include <vector>

#include "common/png_header.hpp"
#include "png_codec.hpp"
#include "resample.hpp"

namespace vellmark::tools {
namespace {

// The rows of a picture already decoded.
class PictureRows {
 public:
  explicit PictureRows(const RgbaView& picture) : picture_(picture) {}
  int width() const { return picture_.width; }
  int height() const { return picture_.height; }
  // Has no bound of its own: the caller must stop after height() rows.
  bool read_row(std::uint8_t* row) {
    const std::size_t bytes = picture_.row_bytes();
    std::memcpy(row, picture_.pixels + next_++ * bytes, bytes);
    return true;
  }
  bool finish() const { return true; }
  std::string error() const { return {}; }

 private:
  RgbaView picture_;
  std::size_t next_ = 0;
};

// Rows flow from the source through the resampler into the encoder; each
// source row is also handed to `seen`, when given.
template <class Rows>
Result<std::string> resize_rows(Rows& rows, int height, int width, RgbaImage* seen) {
  PngRowWriter writer(width, height);
  if (!writer.error().empty()) return Error{writer.error()};
  if (seen) {
    *seen = {rows.width(), rows.height(), {}};
    seen->pixels.reserve(seen->row_bytes() * static_cast<std::size_t>(rows.height()));
  }
  auto read_row = [&rows, seen](std::uint8_t* row) {
    if (!rows.read_row(row)) return false;
    if (seen) seen->pixels.insert(seen->pixels.end(), row, row + seen->row_bytes());
    return true;
  };

  bool flowed = true;
  // Copying also keeps the colour under clear pixels: 200, 100, 50, 0 stays as it is, where the
  // resampler would write four zeros.
  if (rows.width() == width && rows.height() == height) {
    // The filter would leave a picture of the same size as it is.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height && flowed; ++y) {
      flowed = read_row(row.data()) && writer.write_row(row.data());
    }
  } else {
    flowed = resample_lanczos3(rows.width(), rows.height(), width, height, read_row,
                               [&writer](const std::uint8_t* row) { return writer.write_row(row); });
  }
  // The PNG reader's finish() fails unless every row was read, so the resampler must drain even
  // rows its windows skip.
  if (!flowed || !rows.finish()) {
    // With no error at the source, it was the encoder that stopped the flow.
    return Error{!rows.error().empty() ? rows.error() : writer.error()};
  }
  std::optional<std::string> written = writer.finish();
  if (!written) return Error{writer.error()};
  return std::move(*written);
}

}  // namespace

Result<std::string> resize_png(std::string_view png_bytes, int height, int width, RgbaImage* decoded) {
  if (!has_png_signature(png_bytes)) return Error{"not a PNG image"};
  try {
    PngRowReader reader(png_bytes);
    if (!reader.error().empty()) return Error{reader.error()};
    // 4096 x 4096 pixels take 67,108,864 bytes, exactly the limit, and are still kept.
    const bool keep =
        decoded &&
        static_cast<std::size_t>(reader.width()) * 4 * static_cast<std::size_t>(reader.height()) <= max_decoded_bytes;
    Result<std::string> resized = resize_rows(reader, height, width, keep ? decoded : nullptr);
    // A failure midway leaves only the first rows in the copy, so it is emptied.
    if (decoded && (!keep || !resized)) *decoded = {};
    return resized;
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
}

Result<std::string> resize_picture(const RgbaView& picture, int height, int width) {
  try {
    PictureRows rows(picture);
    return resize_rows(rows, height, width, nullptr);
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
}

}  // namespace vellmark::tools
