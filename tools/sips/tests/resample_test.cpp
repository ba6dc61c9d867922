// The resampler on whole pictures in memory.
#include "resample.hpp"

#include <gtest/gtest.h>

#include <array>

namespace vellmark::tools {
namespace {

RgbaImage filled(int width, int height, std::array<std::uint8_t, 4> rgba) {
  RgbaImage image{width, height, {}};
  for (int i = 0; i < width * height; ++i) image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
  return image;
}

// A flat picture stays flat at every size, right up to the edges, where the
// filter loses taps and must renormalise the rest.
TEST(Resample, FlatPictureStaysFlatAtAnySize) {
  struct Case {
    int from_width, from_height, to_width, to_height;
  };
  const Case cases[] = {
      {1024, 1024, 16, 16}, {1024, 1024, 512, 512}, {300, 200, 1024, 1024}, {1, 1, 16, 16},
      {7, 5, 3, 11},        {64, 64, 64, 17},       {17, 3, 1, 1},          {2, 2, 3, 3},
  };
  for (const std::array<std::uint8_t, 4> rgba :
       {std::array<std::uint8_t, 4>{12, 200, 99, 255}, std::array<std::uint8_t, 4>{240, 30, 7, 128}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.from_width << "x" << c.from_height << " to " << c.to_width << "x"
                                        << c.to_height << " alpha " << int{rgba[3]});
      const RgbaImage out = resample_lanczos3(filled(c.from_width, c.from_height, rgba), c.to_width, c.to_height);
      ASSERT_EQ(out.width, c.to_width);
      ASSERT_EQ(out.height, c.to_height);
      ASSERT_EQ(out.pixels.size(), static_cast<std::size_t>(c.to_width) * c.to_height * 4);
      for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        ASSERT_NEAR(out.pixels[i], rgba[i % 4], 1) << "byte " << i;
      }
    }
  }
}

// Opaque colour beside a clear area: the filter's negative lobes push alpha
// past full near the border, and the colour must not brighten with it.
TEST(Resample, EdgeBesideTransparencyKeepsItsColour) {
  RgbaImage image = filled(256, 256, {0, 0, 0, 0});
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 128; ++x) {
      std::uint8_t* p = image.pixels.data() + (y * 256 + x) * 4;
      p[0] = 42, p[1] = 115, p[2] = 148, p[3] = 255;
    }
  }
  for (int side : {64, 16, 7}) {
    SCOPED_TRACE(side);
    const RgbaImage out = resample_lanczos3(image, side, side);
    for (int i = 0; i < side * side; ++i) {
      const std::uint8_t* p = out.pixels.data() + i * 4;
      if (p[3] < 16) continue;  // too faint for its colour to show
      ASSERT_NEAR(p[0], 42, 2) << "pixel " << i;
      ASSERT_NEAR(p[1], 115, 2) << "pixel " << i;
      ASSERT_NEAR(p[2], 148, 2) << "pixel " << i;
    }
  }
}

// A stop from either side ends the work at once.
TEST(Resample, StopsWhenSourceOrSinkFails) {
  int rows_given = 0;
  EXPECT_FALSE(resample_lanczos3(
      64, 64, 16, 16, [&](std::uint8_t*) { return ++rows_given < 10; }, [](const std::uint8_t*) { return true; }));
  EXPECT_EQ(rows_given, 10);

  int rows_taken = 0;
  EXPECT_FALSE(resample_lanczos3(
      64, 64, 16, 16,
      [](std::uint8_t* row) {
        std::fill_n(row, 64 * 4, 0);
        return true;
      },
      [&](const std::uint8_t*) { return ++rows_taken < 3; }));
  EXPECT_EQ(rows_taken, 3);
}

}  // namespace
}  // namespace vellmark::tools
