/*
 * Checks which picture pngs_in_ico puts first for icon files built in memory, well formed and
 * damaged. The helpers make PNGs of a given size and wrap them into an ICO, and two files are then
 * altered by hand to carry false header values.
 */
#include "creation/site_icon/ico_png.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pictures.hpp"

namespace vellmark::site_icon {
namespace {

using testing::bitmap_entry;
using testing::ico;
using testing::png;

TEST(PngInIco, TakesTheLargestSquarePngOfAtLeastTheMinimum) {
  struct Case {
    std::string name;
    std::string bytes;
    std::optional<std::string> found;
  };
  std::string pointing_past_the_end = ico({png(256)});
  // The header takes 6 bytes, and byte 12 of an entry is the low byte of its little-endian offset.
  // The data then seems to start at 127, and its length runs past the end.
  pointing_past_the_end[6 + 12] = 0x7f;  // the offset of the only entry
  std::string more_entries_than_fit = ico({png(256)});
  more_entries_than_fit[4] = more_entries_than_fit[5] = '\xff';  // 65535 entries
  // The sides 127 and 128 stand on either side of the minimum, and the 256 by 255 picture loses to
  // a smaller square one.
  const std::vector<Case> cases = {
      {"one large PNG", ico({png(256)}), png(256)},
      {"the largest of several", ico({png(128), png(512), png(256)}), png(512)},
      {"exactly the minimum", ico({png(128)}), png(128)},
      {"only small ones", ico({png(16), png(32), png(127)}), std::nullopt},
      {"a bitmap before a PNG", ico({bitmap_entry(), png(192)}), png(192)},
      {"only bitmaps", ico({bitmap_entry()}), std::nullopt},
      {"a large PNG that is not square", ico({png(256, 255), png(130)}), png(130)},
      {"a cursor file", ico({png(256)}, 2), std::nullopt},
      {"no images", ico({}), std::nullopt},
      {"data past the end", pointing_past_the_end, std::nullopt},
      {"more entries than the file holds", more_entries_than_fit, std::nullopt},
      {"a PNG file", png(256), std::nullopt},
      {"too short for a header", std::string("\0\0\1", 3), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = pngs_in_ico(c.bytes, 128);
    // Only the first result is compared; an empty list becomes nullopt, since front() needs an
    // element.
    EXPECT_EQ(found.empty() ? std::nullopt : std::optional<std::string>(found.front()), c.found) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::site_icon
