#include "plain_png.hpp"

#include <libdeflate.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/big_endian.hpp"

namespace vellmark::tools {
namespace {

constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
// No deflate stream inflates to more than about 1032 times its size: a
// header promising more than that of its pixel data is refused before any
// memory is taken for it.
constexpr std::uint64_t max_inflate_ratio = 1032;

struct Chunk {
  std::uint32_t length = 0;
  std::string_view type;
  std::string_view data;
};

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The chunk at `at`, if it is whole, its type four letters and its CRC right.
bool chunk_at(std::string_view png, std::size_t at, Chunk* chunk) {
  if (png.size() - at < 12) return false;
  chunk->length = read_be32(png, at);
  if (chunk->length > png.size() - at - 12) return false;
  chunk->type = png.substr(at + 4, 4);
  for (char c : chunk->type) {
    if (!is_letter(c)) return false;
  }
  chunk->data = png.substr(at + 8, chunk->length);
  const std::uint32_t stored = read_be32(png, at + 8 + chunk->length);
  return libdeflate_crc32(0, png.data() + at + 4, 4 + chunk->length) == stored;
}

// Critical chunks have an upper-case first letter.
bool is_critical(const Chunk& chunk) { return chunk.type[0] >= 'A' && chunk.type[0] <= 'Z'; }

#ifndef __SSE2__
// Ties go to left, then up, as the format prescribes.
int paeth(int left, int up, int up_left) {
  const int pa = std::abs(up - up_left);
  const int pb = std::abs(left - up_left);
  const int pc = std::abs(left + up - 2 * up_left);
  const int nearer = pb < pa ? up : left;
  return pc < std::min(pa, pb) ? up_left : nearer;
}
#endif

#ifdef __SSE2__
// Eight bytes widened to 16-bit lanes: one pixel and, for pixels under
// eight bytes, a few bytes after it that are computed on but never stored
// (the buffer has room behind its last row for them). Loading just the
// pixel's bytes through memory stalled on every load.
__m128i load_pixel(const std::uint8_t* at) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), _mm_setzero_si128());
}

__m128i absolute(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

__m128i select(__m128i mask, __m128i if_set, __m128i if_clear) {
  return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
}

// Filters that predict from the pixel to the left, a pixel at a time, all
// of its bytes at once in 16-bit lanes, the pixel to the left kept in a
// register. Scalar code waits on each byte it stores to read it back one
// pixel later, which made these filters cost more than inflating the whole
// picture.
template <int bpp, typename Predict>
void unfilter_from_left(std::uint8_t* row, const std::uint8_t* prior, std::size_t n, Predict predict) {
  const __m128i low_bytes = _mm_set1_epi16(0xff);
  __m128i left = _mm_setzero_si128();
  __m128i up_left = _mm_setzero_si128();
  for (std::size_t i = 0; i < n; i += bpp) {
    const __m128i up = load_pixel(prior + i);
    left = _mm_and_si128(_mm_add_epi16(load_pixel(row + i), predict(left, up, up_left)), low_bytes);
    const auto bytes = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(left, left)));
    std::memcpy(row + i, &bytes, bpp);
    up_left = up;
  }
}

template <int bpp>
void unaverage(std::uint8_t* row, const std::uint8_t* prior, std::size_t n) {
  unfilter_from_left<bpp>(row, prior, n,
                          [](__m128i left, __m128i up, __m128i) { return _mm_srli_epi16(_mm_add_epi16(left, up), 1); });
}

template <int bpp>
void unpaeth(std::uint8_t* row, const std::uint8_t* prior, std::size_t n) {
  unfilter_from_left<bpp>(row, prior, n, [](__m128i left, __m128i up, __m128i up_left) {
    const __m128i pa = absolute(_mm_sub_epi16(up, up_left));
    const __m128i pb = absolute(_mm_sub_epi16(left, up_left));
    const __m128i pc = absolute(_mm_sub_epi16(_mm_add_epi16(left, up), _mm_add_epi16(up_left, up_left)));
    // Ties go to left, then up, as the format prescribes.
    const __m128i nearer = select(_mm_cmplt_epi16(pb, pa), up, left);
    return select(_mm_cmplt_epi16(pc, _mm_min_epi16(pa, pb)), up_left, nearer);
  });
}
#else
template <int bpp>
void unaverage(std::uint8_t* row, const std::uint8_t* prior, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const int left = i < bpp ? 0 : row[i - bpp];
    row[i] = static_cast<std::uint8_t>(row[i] + ((left + prior[i]) >> 1));
  }
}

template <int bpp>
void unpaeth(std::uint8_t* row, const std::uint8_t* prior, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const int left = i < bpp ? 0 : row[i - bpp];
    const int up_left = i < bpp ? 0 : prior[i - bpp];
    row[i] = static_cast<std::uint8_t>(row[i] + paeth(left, prior[i], up_left));
  }
}
#endif

// Undoes one row's filter in place; `prior` is the unfiltered row above, or
// zeros for the first row.
template <int bpp>
void unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t n) {
  switch (filter) {
    case 1:
      for (std::size_t i = bpp; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
      break;
    case 3: unaverage<bpp>(row, prior, n); break;
    case 4: unpaeth<bpp>(row, prior, n); break;
    default:  // 0, none; open() refused any other
      break;
  }
}

// 16-bit big-endian samples to 8 bits with rounding, (v * 255 + 32895) >> 16:
// for every v the byte libpng's png_set_scale_16 makes, so both decoders
// give the same bytes.
void scale_16(const std::uint8_t* samples, std::size_t count, std::uint8_t* out) {
  std::size_t i = 0;
#ifdef __SSE2__
  // Eight samples at a time in 32-bit lanes; v * 255 as (v << 8) - v.
  const __m128i zero = _mm_setzero_si128();
  const __m128i rounding = _mm_set1_epi32(32895);
  for (; i + 8 <= count; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 2 * i));
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));  // to host order
    __m128i low = _mm_unpacklo_epi16(v, zero);
    __m128i high = _mm_unpackhi_epi16(v, zero);
    low = _mm_srli_epi32(_mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(low, 8), low), rounding), 16);
    high = _mm_srli_epi32(_mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(high, 8), high), rounding), 16);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(low, high), zero);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), bytes);
  }
#endif
  for (; i < count; ++i) {
    const std::uint32_t v = std::uint32_t{samples[2 * i]} << 8 | samples[2 * i + 1];
    out[i] = static_cast<std::uint8_t>((v * 255 + 32895) >> 16);
  }
}

// 8-bit RGB to RGBA, opaque.
void add_alpha(const std::uint8_t* rgb, std::size_t pixels, std::uint8_t* rgba) {
  for (std::size_t x = 0; x < pixels; ++x) {
    std::memcpy(rgba + 4 * x, rgb + 3 * x, 3);
    rgba[4 * x + 3] = 0xff;
  }
}

}  // namespace

std::unique_ptr<PlainPngRows> PlainPngRows::open(std::string_view png, std::uint32_t max_side) {
  if (png.substr(0, 8) != signature) return nullptr;
  Chunk header;
  if (!chunk_at(png, 8, &header) || header.type != "IHDR" || header.length != 13) return nullptr;
  const std::uint32_t width = read_be32(header.data, 0);
  const std::uint32_t height = read_be32(header.data, 4);
  const auto depth = static_cast<std::uint8_t>(header.data[8]);
  const auto color_type = static_cast<std::uint8_t>(header.data[9]);
  if (width == 0 || height == 0 || width > max_side || height > max_side) return nullptr;
  if ((depth != 8 && depth != 16) || (color_type != 2 && color_type != 6)) return nullptr;
  // Compression and filter method 0, not interlaced.
  if (header.data[10] != 0 || header.data[11] != 0 || header.data[12] != 0) return nullptr;

  // The pixel data's chunks, one run of them.
  std::vector<std::string_view> pixel_data;
  std::size_t compressed_size = 0;
  int runs_of_pixel_data = 0;
  bool in_pixel_data = false;
  bool ended = false;
  std::size_t at = 8 + 12 + 13;
  while (!ended) {
    Chunk chunk;
    if (!chunk_at(png, at, &chunk)) return nullptr;
    at += 12 + std::size_t{chunk.length};
    if (chunk.type == "IDAT") {
      if (!in_pixel_data && ++runs_of_pixel_data > 1) return nullptr;
      in_pixel_data = true;
      pixel_data.push_back(chunk.data);
      compressed_size += chunk.length;
      continue;
    }
    in_pixel_data = false;
    if (chunk.type == "IEND") {
      if (chunk.length != 0 || runs_of_pixel_data == 0) return nullptr;
      ended = true;
    } else if (is_critical(chunk) || chunk.type == "tRNS") {
      // A palette, a second header, an unknown critical chunk or a colour
      // key: libpng's to judge and to apply.
      return nullptr;
    }
  }

  std::unique_ptr<PlainPngRows> rows(new PlainPngRows);
  rows->width_ = width;
  rows->height_ = height;
  rows->bytes_per_pixel_ = (color_type == 6 ? 4 : 3) * depth / 8;
  rows->row_bytes_ = std::size_t{width} * static_cast<std::size_t>(rows->bytes_per_pixel_);
  const std::uint64_t raw_size = std::uint64_t{height} * (rows->row_bytes_ + 1);
  if (raw_size > compressed_size * max_inflate_ratio) return nullptr;
  // libdeflate takes its input in one piece.
  HugePageBuffer joined;
  std::string_view compressed = pixel_data.front();
  if (pixel_data.size() > 1) {
    joined = HugePageBuffer(compressed_size);
    std::size_t joined_size = 0;
    for (std::string_view part : pixel_data) {
      std::memcpy(joined.data() + joined_size, part.data(), part.size());
      joined_size += part.size();
    }
    compressed = std::string_view(reinterpret_cast<const char*>(joined.data()), joined_size);
  }
  // A row of zeros above the first, as its filter expects, and eight bytes
  // of room behind the last for the unfilters' whole-word loads.
  const std::size_t line_bytes = rows->row_bytes_ + 1;
  rows->raw_ = HugePageBuffer(line_bytes + raw_size + 8);
  if (rows->bytes_per_pixel_ == 6) rows->scaled_.resize(std::size_t{width} * 3);

  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (inflater == nullptr) throw std::bad_alloc();
  std::size_t inflated = 0;
  const libdeflate_result result = libdeflate_zlib_decompress(inflater, compressed.data(), compressed.size(),
                                                              rows->raw_.data() + line_bytes, raw_size, &inflated);
  libdeflate_free_decompressor(inflater);
  if (result != LIBDEFLATE_SUCCESS || inflated != raw_size) return nullptr;
  for (std::uint32_t y = 0; y < height; ++y) {
    if (rows->raw_.data()[(y + 1) * line_bytes] > 4) return nullptr;
  }
  return rows;
}

void PlainPngRows::read_row(std::uint8_t* rgba) {
  std::uint8_t* const line = raw_.data() + (std::size_t{next_row_} + 1) * (row_bytes_ + 1);
  std::uint8_t* const row = line + 1;
  const std::uint8_t* const prior = row - row_bytes_ - 1;
  switch (bytes_per_pixel_) {
    case 3:
      unfilter<3>(line[0], row, prior, row_bytes_);
      add_alpha(row, width_, rgba);
      break;
    case 4:
      unfilter<4>(line[0], row, prior, row_bytes_);
      std::memcpy(rgba, row, row_bytes_);
      break;
    case 6:
      unfilter<6>(line[0], row, prior, row_bytes_);
      // The unfiltered row stays as it is: the next row's filter reads it.
      scale_16(row, std::size_t{width_} * 3, scaled_.data());
      add_alpha(scaled_.data(), width_, rgba);
      break;
    default:
      unfilter<8>(line[0], row, prior, row_bytes_);
      scale_16(row, std::size_t{width_} * 4, rgba);
      break;
  }
  ++next_row_;
}

}  // namespace vellmark::tools
