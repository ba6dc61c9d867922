#pragma once
// PNG bytes to RGBA rows and back, in memory, one row at a time: the decoded
// picture is never held whole, which spares the first-touch cost of
// megabytes of fresh memory in a short-lived process. (The quick decoder
// holds the inflated, still filtered data whole: inflating in one call gains
// far more than touching that memory costs.)
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::tools {

class PlainPngRows;

enum class PngDecoder {
  // The quicker whole-buffer decoder where it takes the file, else libpng.
  fastest,
  // libpng for every file: the reference the quicker one is held to.
  libpng_only,
};

// Any colour type, bit depth and interlacing; palettes, transparency chunks
// and grey are expanded and 16-bit samples scaled, so every row comes out as
// 8-bit RGBA with straight alpha. Sample values are kept as stored: no gamma
// or colour profile is applied. Damaged or cut-off data is an error.
class PngRowReader {
 public:
  // Reads the header; check error() before anything else. The bytes must
  // outlive the reader.
  explicit PngRowReader(std::string_view png_bytes, PngDecoder decoder = PngDecoder::fastest);
  ~PngRowReader();
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;

  // Empty while all is well, else why reading stopped.
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The next row, top to bottom, width() * 4 bytes into `row`.
  bool read_row(std::uint8_t* row);
  // After the last row: reads on to the file's end, so a file cut after
  // its pixel data is refused too.
  bool finish();

 private:
  struct Libpng;
  std::unique_ptr<PlainPngRows> plain_;  // set when the quick decoder took the file
  std::unique_ptr<Libpng> png_;          // else this
  std::string error_;
  int width_ = 0;
  int height_ = 0;
  int rows_read_ = 0;
};

// An 8-bit RGBA PNG file built row by row, compressed for speed more than
// for size.
class PngRowWriter {
 public:
  PngRowWriter(int width, int height);
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  const std::string& error() const { return error_; }
  // width * 4 bytes of RGBA, top row first.
  bool write_row(const std::uint8_t* row);
  // The whole file once every row is written; nothing on error.
  std::optional<std::string> finish();

 private:
  struct Libpng;
  std::unique_ptr<Libpng> png_;
  std::string error_;
};

}  // namespace vellmark::tools
