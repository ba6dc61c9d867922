#include "resample.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vellmark::tools {
namespace {

// Four floats in one SSE register: one premultiplied RGBA pixel, scaled 0..255.
using Pixel = float __attribute__((vector_size(16)));

constexpr double lobes = 3;

double lanczos3(double x) {
  x = std::fabs(x);
  if (x < 1e-9) return 1;
  if (x >= lobes) return 0;
  const double px = std::numbers::pi * x;
  return lobes * std::sin(px) * std::sin(px / lobes) / (px * px);
}

// For each output pixel along one axis: which input pixels it draws from and
// with what weights (summing to one).
struct Taps {
  std::vector<int> first;      // first input index per output pixel
  std::vector<int> count;      // number of inputs per output pixel
  std::vector<float> weights;  // `stride` slots per output pixel
  int stride = 0;
};

Taps taps_for(int in_size, int out_size) {
  Taps taps;
  taps.first.resize(static_cast<std::size_t>(out_size));
  taps.count.resize(static_cast<std::size_t>(out_size));
  if (in_size == out_size) {  // the filter is exactly one at 0 and zero at every other integer
    taps.stride = 1;
    taps.weights.assign(static_cast<std::size_t>(out_size), 1.0f);
    for (int i = 0; i < out_size; ++i) {
      taps.first[i] = i;
      taps.count[i] = 1;
    }
    return taps;
  }
  const double ratio = static_cast<double>(in_size) / out_size;
  const double widen = std::max(ratio, 1.0);
  const double support = lobes * widen;
  taps.stride = static_cast<int>(std::ceil(2 * support)) + 2;
  taps.weights.assign(static_cast<std::size_t>(out_size) * taps.stride, 0.0f);
  std::vector<double> raw(static_cast<std::size_t>(taps.stride));
  for (int i = 0; i < out_size; ++i) {
    const double center = (i + 0.5) * ratio;  // in input pixel units, edges at integers
    const int first = std::max(static_cast<int>(std::floor(center - support + 0.5)), 0);
    const int stop = std::min(static_cast<int>(std::floor(center + support + 0.5)), in_size);
    // Taps beyond the picture's edges are dropped and the rest renormalised.
    double sum = 0;
    int count = 0;
    for (int j = first; j < stop && count < taps.stride; ++j, ++count) {
      raw[count] = lanczos3((j + 0.5 - center) / widen);
      sum += raw[count];
    }
    if (count == 0 || std::fabs(sum) < 1e-12) {  // cannot happen for sane sizes; stay defined
      const int nearest = std::clamp(static_cast<int>(center), 0, in_size - 1);
      taps.first[i] = nearest;
      taps.count[i] = 1;
      taps.weights[static_cast<std::size_t>(i) * taps.stride] = 1.0f;
      continue;
    }
    taps.first[i] = first;
    taps.count[i] = count;
    for (int k = 0; k < count; ++k) {
      taps.weights[static_cast<std::size_t>(i) * taps.stride + k] = static_cast<float>(raw[k] / sum);
    }
  }
  return taps;
}

using Bytes = std::uint8_t __attribute__((vector_size(4)));

Pixel premultiplied(const std::uint8_t* p) {
  Bytes bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  const Pixel straight = __builtin_convertvector(bytes, Pixel);
  const float scale = straight[3] * (1.0f / 255.0f);
  return straight * Pixel{scale, scale, scale, 1.0f};
}

// Four running sums instead of one, so the additions need not wait for each other.
Pixel weighted_sum(const float* weights, const Pixel* pixels, int count) {
  Pixel s0{}, s1{}, s2{}, s3{};
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    s0 += weights[k] * pixels[k];
    s1 += weights[k + 1] * pixels[k + 1];
    s2 += weights[k + 2] * pixels[k + 2];
    s3 += weights[k + 3] * pixels[k + 3];
  }
  for (; k < count; ++k) s0 += weights[k] * pixels[k];
  return (s0 + s1) + (s2 + s3);
}

// Never negative after the clamp, so adding a half rounds to nearest; cheaper
// than lround in the innermost loop.
std::uint8_t to_byte(float value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);  // NOLINT(bugprone-incorrect-roundings)
}

}  // namespace

bool resample_lanczos3(int source_width, int source_height, int width, int height, const RowSource& read_row,
                       const RowSink& write_row) {
  const Taps across = taps_for(source_width, width);
  const Taps down = taps_for(source_height, height);

  // Across first, one source row at a time into a ring of the last
  // `down.stride` narrowed rows: each output row's window of source rows
  // only ever moves down, and the ring stays in cache.
  const int ring_rows = std::min(down.stride, source_height);
  std::vector<Pixel> ring(static_cast<std::size_t>(ring_rows) * width);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source_width) * 4);
  std::vector<Pixel> row(static_cast<std::size_t>(source_width));
  int rows_read = 0;
  auto narrow_next = [&] {
    if (!read_row(bytes.data())) return false;
    for (int x = 0; x < source_width; ++x) row[x] = premultiplied(bytes.data() + 4 * x);
    Pixel* out = ring.data() + static_cast<std::size_t>(rows_read % ring_rows) * width;
    for (int x = 0; x < width; ++x) {
      out[x] = weighted_sum(across.weights.data() + static_cast<std::size_t>(x) * across.stride,
                            row.data() + across.first[x], across.count[x]);
    }
    ++rows_read;
    return true;
  };

  // Then down, a whole row at a time, and back to straight alpha.
  std::vector<Pixel> sums(static_cast<std::size_t>(width));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    const int first = down.first[y];
    const int stop = first + down.count[y];
    while (rows_read < stop) {
      if (!narrow_next()) return false;
    }

    std::fill(sums.begin(), sums.end(), Pixel{});
    const float* w = down.weights.data() + static_cast<std::size_t>(y) * down.stride;
    for (int k = 0; k < down.count[y]; ++k) {
      const Pixel* from = ring.data() + static_cast<std::size_t>((first + k) % ring_rows) * width;
      const float weight = w[k];
      for (int x = 0; x < width; ++x) sums[x] += weight * from[x];
    }
    for (int x = 0; x < width; ++x) {
      const Pixel& p = sums[x];
      // Divided by the alpha sum as it came out of the filter, before
      // clamping: next to a transparent edge the lobes overshoot colour
      // and alpha alike, and dividing by a clamped alpha would brighten
      // the edge. Below half a step of alpha the pixel is clear and its
      // colour meaningless.
      const float unpremultiply = p[3] >= 0.5f ? 255.0f / p[3] : 0.0f;
      out[4 * x + 0] = to_byte(p[0] * unpremultiply);
      out[4 * x + 1] = to_byte(p[1] * unpremultiply);
      out[4 * x + 2] = to_byte(p[2] * unpremultiply);
      out[4 * x + 3] = to_byte(p[3]);
    }
    if (!write_row(out.data())) return false;
  }
  // The source is read to its end whatever the windows needed.
  while (rows_read < source_height) {
    if (!read_row(bytes.data())) return false;
    ++rows_read;
  }
  return true;
}

RgbaImage resample_lanczos3(const RgbaImage& source, int width, int height) {
  RgbaImage result;
  result.width = width;
  result.height = height;
  result.pixels.resize(result.row_bytes() * height);
  int read = 0;
  int written = 0;
  resample_lanczos3(
      source.width, source.height, width, height,
      [&](std::uint8_t* row) {
        std::copy_n(source.pixels.data() + read++ * source.row_bytes(), source.row_bytes(), row);
        return true;
      },
      [&](const std::uint8_t* row) {
        std::copy_n(row, result.row_bytes(), result.pixels.data() + written++ * result.row_bytes());
        return true;
      });
  return result;
}

}  // namespace vellmark::tools
