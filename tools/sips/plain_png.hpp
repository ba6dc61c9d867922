#pragma once
// The quick way through the PNG files icons mostly come as: truecolour with
// or without alpha, 8 or 16 bits, not interlaced, no transparency chunk.
// Their pixel data is inflated in one call by libdeflate, 1.4 to 1.7 times as
// fast on large photographs as zlib's streaming inflate that libpng is bound
// to, and each row is unfiltered and turned into 8-bit RGBA only when asked
// for.
//
// It takes a file only when it finds nothing wrong with it: every chunk
// whole with a matching CRC, the header first and valid, one unbroken run of
// pixel data that inflates to exactly the rows the header promises, valid
// filter types, an end chunk. Anything else, and every other kind of PNG,
// is left to libpng, which then gives its own verdict and messages.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "huge_page_buffer.hpp"

namespace vellmark::tools {

class PlainPngRows {
 public:
  // Null when the file is not one this decoder takes whole.
  [[nodiscard]] static std::unique_ptr<PlainPngRows> open(std::string_view png, std::uint32_t max_side);

  int width() const { return static_cast<int>(width_); }
  int height() const { return static_cast<int>(height_); }
  // The next row as 8-bit RGBA, width() * 4 bytes; the caller reads at most
  // height() rows. Cannot fail: open() checked all there is to check.
  void read_row(std::uint8_t* rgba);

 private:
  PlainPngRows() = default;

  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  int bytes_per_pixel_ = 0;  // 3, 4, 6 or 8
  std::size_t row_bytes_ = 0;
  // Inflated pixel data after one line of zeros: per row a filter type byte
  // and the filtered row, each row unfiltered in place as it is read.
  HugePageBuffer raw_;
  std::vector<std::uint8_t> scaled_;  // 16-bit RGB only: one row at 8 bits
  std::uint32_t next_row_ = 0;
};

}  // namespace vellmark::tools
