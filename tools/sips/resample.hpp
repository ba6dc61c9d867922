#pragma once
// Picture resampling with a windowed-sinc filter.
#include <cstdint>
#include <functional>

#include "rgba_image.hpp"

namespace vellmark::tools {

// Fills `row` with the next source row (8-bit RGBA); false stops the work.
using RowSource = std::function<bool(std::uint8_t* row)>;
// Takes the next output row (8-bit RGBA); false stops the work.
using RowSink = std::function<bool(const std::uint8_t* row)>;

// Lanczos with three lobes, one axis after the other. When shrinking, the
// filter widens with the ratio, so every source pixel counts and fine detail
// averages out instead of aliasing. Colours are weighted by alpha, so fully
// transparent pixels add coverage, never their hidden colour. All sizes must
// be at least 1 pixel.
//
// Source rows are pulled top to bottom, each exactly once and all of them;
// output rows are pushed top to bottom. Only a window of rows is held at a
// time. False when the source or the sink said stop.
bool resample_lanczos3(int source_width, int source_height, int width, int height, const RowSource& read_row,
                       const RowSink& write_row);

// The same on whole pictures.
RgbaImage resample_lanczos3(const RgbaImage& source, int width, int height);

}  // namespace vellmark::tools
