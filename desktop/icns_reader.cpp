/*
 * Splits the bytes of an ICNS file into elements that hold their own copies of type and data, and
 * separately picks the square PNGs among such elements by the size in their header.
 */
#include "desktop/icns_reader.hpp"

#include "common/big_endian.hpp"
#include "common/png_header.hpp"

namespace vellmark::desktop {
namespace {

constexpr std::size_t header_size = 8;

}  // namespace

std::optional<std::vector<IcnsElement>> read_icns(std::string_view bytes) {
  if (bytes.size() < header_size || bytes.substr(0, 4) != "icns") return std::nullopt;
  // Refusing a wrong total here means the walk below ends exactly at the last byte.
  if (read_be32(bytes, 4) != bytes.size()) return std::nullopt;

  std::vector<IcnsElement> elements;
  std::size_t at = header_size;
  while (at < bytes.size()) {
    const std::size_t left = bytes.size() - at;
    // The length at `at + 4` needs these eight bytes. A file of only the header skips the loop and
    // gives an empty list, not nothing.
    if (left < header_size) return std::nullopt;
    const std::uint32_t length = read_be32(bytes, at + 4);
    // Compared with what is left rather than added to `at`, so no sum can
    // wrap around.
    if (length < header_size || length > left || elements.size() == icns_element_limit) return std::nullopt;
    elements.push_back(
        {std::string(bytes.substr(at, 4)), std::string(bytes.substr(at + header_size, length - header_size))});
    at += length;
  }
  return elements;
}

std::map<std::uint32_t, std::string> square_pngs(const std::vector<IcnsElement>& elements) {
  std::map<std::uint32_t, std::string> by_side;
  for (const IcnsElement& element : elements) {
    const auto size = read_png_size(element.data);
    if (size && size->width == size->height) by_side.emplace(size->width, element.data);
  }
  return by_side;
}

}  // namespace vellmark::desktop
