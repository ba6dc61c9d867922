#pragma once
// Whether a picture taken from a bundle's icon file is one the desktop can
// draw: its bytes are read through to the end of the image data, not only
// its header, so a header followed by zeros is not installed as an icon.
#include <cstdint>
#include <string_view>

namespace vellmark::desktop {

// Our icon files hold pictures of at most this side; a larger one is not
// decoded (it would cost its whole size in memory to find out).
inline constexpr std::uint32_t largest_checked_side = 1024;

// True when `png` decodes completely to a picture of `side` by `side` pixels.
bool png_decodes(std::string_view png, std::uint32_t side);

}  // namespace vellmark::desktop
