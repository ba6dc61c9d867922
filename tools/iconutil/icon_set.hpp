#pragma once
// Reading an icon-set folder: the ten standard image names, the pixel size
// each name demands and the ICNS element type each becomes.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "icns_writer.hpp"

namespace vellmark::tools {

struct IconSlot {
  std::string_view file_name;
  std::uint32_t pixels;  // width and height
  std::string_view icns_type;
};

// Smallest first, the order in which the elements are written.
inline constexpr std::array<IconSlot, 10> icon_slots{{
    {"icon_16x16.png", 16, "icp4"},
    {"icon_16x16@2x.png", 32, "ic11"},
    {"icon_32x32.png", 32, "icp5"},
    {"icon_32x32@2x.png", 64, "ic12"},
    {"icon_128x128.png", 128, "ic07"},
    {"icon_128x128@2x.png", 256, "ic13"},
    {"icon_256x256.png", 256, "ic08"},
    {"icon_256x256@2x.png", 512, "ic14"},
    {"icon_512x512.png", 512, "ic09"},
    {"icon_512x512@2x.png", 1024, "ic10"},
}};

// The largest image file read: a 1024 px picture stored without compression
// at 16 bits per sample is about 8 MiB. Anything larger is no icon.
inline constexpr std::size_t max_image_bytes = 16 * 1024 * 1024;

// Reads all ten images; the first missing, unreadable, too large (above
// max_image_bytes), non-PNG or wrongly sized one makes an error naming that
// file.
Result<std::vector<IcnsElement>> read_icon_set(const std::filesystem::path& folder);

// Where the icon file for a folder goes: beside it, same name, ".icns". A
// folder named "." or ".." gets the name it really has ("x.iconset/." gives
// "x.icns"), found through the file system.
std::filesystem::path icns_path_for(const std::filesystem::path& folder);

// Reads the folder and writes its icon file. On error no icon file is
// written.
Status pack_icon_set(const std::filesystem::path& folder);

}  // namespace vellmark::tools
