#include "png_codec.hpp"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/big_endian.hpp"
#include "common/png_header.hpp"
#include "plain_png.hpp"

namespace vellmark::tools {
namespace {

// Larger sides are refused from the header, before any memory is taken:
// the largest icon is 1024 pixels a side, and a source four times that is
// all it could ever use, while one of 16384 pixels a side takes a gigabyte
// and seconds to decode for every icon size.
constexpr png_uint_32 max_side = 4096;

// libpng reports errors by longjmp. The guarded functions below hold only
// plain C data between their setjmp and the libpng calls, so a jump skips no
// destructor; the C++ objects live in their callers.
struct Session {
  char message[200] = "damaged data";
  const std::uint8_t* input = nullptr;  // reading: the whole file
  std::size_t input_size = 0;
  std::size_t input_offset = 0;
  std::string* output = nullptr;  // writing: the file being built
};

Session& session_of(png_structp png) { return *static_cast<Session*>(png_get_io_ptr(png)); }

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  Session* session = static_cast<Session*>(png_get_error_ptr(png));
  std::strncpy(session->message, message, sizeof session->message - 1);
  session->message[sizeof session->message - 1] = '\0';
  png_longjmp(png, 1);
}

// Warnings concern ancillary chunks, which the icons do not carry over.
void on_warning(png_structp, png_const_charp) {}

void read_from_memory(png_structp png, png_bytep data, png_size_t length) {
  Session& session = session_of(png);
  if (session.input_size - session.input_offset < length) png_error(png, "file is cut short");
  std::memcpy(data, session.input + session.input_offset, length);
  session.input_offset += length;
}

void write_to_memory(png_structp png, png_bytep data, png_size_t length) {
  bool appended = true;
  try {
    session_of(png).output->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  if (!appended) png_error(png, "out of memory");
}

void flush_memory(png_structp) {}

// Reads the header and sets the transforms that turn any PNG into 8-bit
// RGBA. False on error, with the reason in the session.
bool read_header(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height, int* passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int bit_depth = 0;
  int color_type = 0;
  png_get_IHDR(png, info, width, height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
  // Palette to RGB, grey below 8 bits to 8, tRNS to an alpha channel.
  png_set_expand(png);
  if (bit_depth == 16) png_set_scale_16(png);
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  // Opaque where the file has no alpha; left alone where it has alpha or
  // gets it from tRNS.
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  *passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(*width) * 4) {
    png_error(png, "unexpected row layout");
  }
  return true;
}

bool read_one_row(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

bool read_whole(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

bool read_end(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, info);
  return true;
}

// The maker writes ten pictures per bundle and waits for each, so speed
// comes first. Sub filtering turns flat areas into runs of zeros and
// gradients into runs of small steps, which run-length matching alone
// (distance one) compresses nearly as well as full deflate on icons, and
// better on noisy photos, in a fraction of the time.
bool write_header(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  return true;
}

bool write_one_row(png_structp png, png_const_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, row);
  return true;
}

bool write_end(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

// True when every chunk up to the end chunk fits in the bytes after its
// header. libpng takes memory for a chunk, and clears it, from the stated
// length before reading a byte of it: a few bytes claiming 2 GB would cost
// 2 GB and seconds.
bool chunks_fit(std::string_view png) {
  std::size_t at = 8;  // after the signature
  while (png.size() - at >= 8) {
    const std::uint64_t length = read_be32(png, at);
    if (length + 12 > png.size() - at) return false;
    if (png.substr(at + 4, 4) == "IEND") break;
    at += 12 + length;
  }
  return true;
}

}  // namespace

struct PngRowReader::Libpng {
  Session session;
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Interlaced files only: rows come complete only after the last pass,
  // so those are decoded whole up front. Left uninitialised, so that only
  // the rows the file really holds data for are ever touched: a few bytes
  // claiming 16384 x 16384 pixels must not make sips fill a gigabyte.
  std::unique_ptr<std::uint8_t[]> whole;

  ~Libpng() { png_destroy_read_struct(&png, &info, nullptr); }
};

PngRowReader::PngRowReader(std::string_view png_bytes, PngDecoder decoder) {
  if (const auto size = read_png_size(png_bytes); size && (size->width > max_side || size->height > max_side)) {
    error_ = "the picture is " + std::to_string(size->width) + " x " + std::to_string(size->height) +
             " pixels, larger than an icon needs: at most " + std::to_string(max_side) + " pixels a side";
    return;
  }
  if (decoder == PngDecoder::fastest) plain_ = PlainPngRows::open(png_bytes, max_side);
  if (plain_) {
    width_ = plain_->width();
    height_ = plain_->height();
    return;
  }
  png_ = std::make_unique<Libpng>();
  Session& session = png_->session;
  session.input = reinterpret_cast<const std::uint8_t*>(png_bytes.data());
  session.input_size = png_bytes.size();
  png_->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, on_error, on_warning);
  if (png_->png != nullptr) png_->info = png_create_info_struct(png_->png);
  if (png_->info == nullptr) {
    error_ = "out of memory";
    return;
  }
  if (png_bytes.size() >= 8 && !chunks_fit(png_bytes)) {
    error_ = "cannot decode PNG: a chunk is longer than the file";
    return;
  }
  png_set_read_fn(png_->png, &session, read_from_memory);
  // Every chunk's CRC is still checked, which covers the compressed data;
  // zlib's checksum over the inflated pixels would add a tenth of the
  // decoding time to guard against nothing more.
  png_set_option(png_->png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  // The header alone decides how much an interlaced picture needs in
  // memory: refuse sizes no icon source has before allocating for them.
  png_set_user_limits(png_->png, max_side, max_side);

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int passes = 1;
  if (!read_header(png_->png, png_->info, &width, &height, &passes)) {
    error_ = std::string("cannot decode PNG: ") + session.message;
    return;
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  if (passes > 1) {
    const std::size_t row_bytes = static_cast<std::size_t>(width_) * 4;
    png_->whole.reset(new std::uint8_t[row_bytes * height]);
    std::vector<png_bytep> rows(height);
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = png_->whole.get() + y * row_bytes;
    if (!read_whole(png_->png, rows.data())) {
      error_ = std::string("cannot decode PNG: ") + session.message;
    }
  }
}

PngRowReader::~PngRowReader() = default;

bool PngRowReader::read_row(std::uint8_t* row) {
  if (!error_.empty()) return false;
  if (rows_read_ >= height_) {
    error_ = "cannot decode PNG: no more rows";
    return false;
  }
  if (plain_) {
    plain_->read_row(row);
  } else if (png_->whole) {
    const std::size_t row_bytes = static_cast<std::size_t>(width_) * 4;
    std::memcpy(row, png_->whole.get() + rows_read_ * row_bytes, row_bytes);
  } else if (!read_one_row(png_->png, row)) {
    error_ = std::string("cannot decode PNG: ") + png_->session.message;
    return false;
  }
  ++rows_read_;
  return true;
}

bool PngRowReader::finish() {
  if (!error_.empty()) return false;
  if (rows_read_ != height_) {
    error_ = "cannot decode PNG: rows left unread";
    return false;
  }
  if (plain_) return true;  // read to its end already
  if (!read_end(png_->png, png_->info)) {
    error_ = std::string("cannot decode PNG: ") + png_->session.message;
    return false;
  }
  return true;
}

struct PngRowWriter::Libpng {
  Session session;
  std::string out;
  png_structp png = nullptr;
  png_infop info = nullptr;

  ~Libpng() { png_destroy_write_struct(&png, &info); }
};

PngRowWriter::PngRowWriter(int width, int height) : png_(std::make_unique<Libpng>()) {
  Session& session = png_->session;
  session.output = &png_->out;
  png_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &session, on_error, on_warning);
  if (png_->png != nullptr) png_->info = png_create_info_struct(png_->png);
  if (png_->info == nullptr) {
    error_ = "out of memory";
    return;
  }
  png_set_write_fn(png_->png, &session, write_to_memory, flush_memory);
  // Room for the flat parts of an icon without regrowing.
  png_->out.reserve(static_cast<std::size_t>(width) * height + 1024);
  if (!write_header(png_->png, png_->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height))) {
    error_ = std::string("cannot encode PNG: ") + session.message;
  }
}

PngRowWriter::~PngRowWriter() = default;

bool PngRowWriter::write_row(const std::uint8_t* row) {
  if (!error_.empty()) return false;
  if (!write_one_row(png_->png, row)) {
    error_ = std::string("cannot encode PNG: ") + png_->session.message;
    return false;
  }
  return true;
}

std::optional<std::string> PngRowWriter::finish() {
  if (!error_.empty()) return std::nullopt;
  if (!write_end(png_->png, png_->info)) {
    error_ = std::string("cannot encode PNG: ") + png_->session.message;
    return std::nullopt;
  }
  return std::move(png_->out);
}

}  // namespace vellmark::tools
