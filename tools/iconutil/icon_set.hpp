#pragma once
// Reading an icon-set folder: the ten standard image names, the pixel size
// each name demands and the ICNS element type each becomes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/icon_set_pictures.hpp"
#include "icns_writer.hpp"

namespace vellmark::tools {

using IconSlot = IconSetPicture;

// Smallest first, the order in which the elements are written.
inline constexpr std::array<IconSlot, icon_set_pictures.size()> icon_slots = [] {
  auto slots = icon_set_pictures;
  std::reverse(slots.begin(), slots.end());
  return slots;
}();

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
