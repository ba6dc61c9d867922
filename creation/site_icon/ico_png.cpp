#include "ico_png.hpp"

#include <algorithm>
#include <utility>

#include "common/png_header.hpp"

namespace vellmark::site_icon {

namespace {

std::uint32_t le16(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t le32(std::string_view bytes, std::size_t at) { return le16(bytes, at) | le16(bytes, at + 2) << 16; }

}  // namespace

std::vector<std::string_view> pngs_in_ico(std::string_view ico, std::uint32_t min_side) {
  // ICONDIR: reserved 0, type 1 (icon), image count; then 16 bytes for each
  // image, whose last two fields are the data's size and offset.
  constexpr std::size_t header = 6, entry_size = 16;
  if (ico.size() < header || le16(ico, 0) != 0 || le16(ico, 2) != 1) return {};
  const std::size_t count = le16(ico, 4);
  if (count == 0 || ico.size() < header + count * entry_size) return {};

  std::vector<std::pair<std::uint32_t, std::string_view>> found;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = header + i * entry_size;
    const std::size_t size = le32(ico, entry + 8), offset = le32(ico, entry + 12);
    if (offset > ico.size() || size > ico.size() - offset) continue;
    const std::string_view data = ico.substr(offset, size);
    // The directory's own width and height stop at 256; the PNG says.
    const auto png = read_png_size(data);
    if (!png || png->width != png->height || png->width < min_side) continue;
    found.emplace_back(png->width, data);
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string_view> pngs;
  for (const auto& [side, data] : found) pngs.push_back(data);
  return pngs;
}

}  // namespace vellmark::site_icon
