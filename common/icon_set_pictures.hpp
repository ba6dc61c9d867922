#pragma once
// The ten pictures of an icon set: the name the builder writes each under
// and the icon tool reads, the pixel size the name stands for, and the ICNS
// element type it becomes.
#include <array>
#include <cstdint>
#include <string_view>

namespace vellmark {

struct IconSetPicture {
  std::string_view file_name;
  std::uint32_t pixels;  // width and height
  std::string_view icns_type;
};

// Largest first, the order in which the builder makes them.
inline constexpr std::array<IconSetPicture, 10> icon_set_pictures{{
    {"icon_512x512@2x.png", 1024, "ic10"},
    {"icon_512x512.png", 512, "ic09"},
    {"icon_256x256@2x.png", 512, "ic14"},
    {"icon_256x256.png", 256, "ic08"},
    {"icon_128x128@2x.png", 256, "ic13"},
    {"icon_128x128.png", 128, "ic07"},
    {"icon_32x32@2x.png", 64, "ic12"},
    {"icon_32x32.png", 32, "icp5"},
    {"icon_16x16@2x.png", 32, "ic11"},
    {"icon_16x16.png", 16, "icp4"},
}};

}  // namespace vellmark
