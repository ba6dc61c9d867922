#include "desktop/icns_reader.hpp"

namespace vellmark::desktop {
namespace {

constexpr std::size_t header_size = 8;
constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};

// The caller has checked that four bytes are there.
std::uint32_t read_be32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

}  // namespace

std::optional<std::vector<IcnsElement>> read_icns(std::string_view bytes) {
  if (bytes.size() < header_size || bytes.substr(0, 4) != "icns") return std::nullopt;
  if (read_be32(bytes, 4) != bytes.size()) return std::nullopt;

  std::vector<IcnsElement> elements;
  std::size_t at = header_size;
  while (at < bytes.size()) {
    const std::size_t left = bytes.size() - at;
    if (left < header_size) return std::nullopt;
    const std::uint32_t length = read_be32(bytes, at + 4);
    // Compared with what is left rather than added to `at`, so no sum can
    // wrap around.
    if (length < header_size || length > left) return std::nullopt;
    elements.push_back(
        {std::string(bytes.substr(at, 4)), std::string(bytes.substr(at + header_size, length - header_size))});
    at += length;
  }
  return elements;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(std::string_view png) {
  // signature, IHDR length (always 13), "IHDR", width, height
  constexpr std::size_t needed = 8 + 4 + 4 + 4 + 4;
  if (png.size() < needed || !png.starts_with(png_signature)) return std::nullopt;
  if (read_be32(png, 8) != 13 || png.substr(12, 4) != "IHDR") return std::nullopt;
  const std::uint32_t width = read_be32(png, 16);
  const std::uint32_t height = read_be32(png, 20);
  if (width == 0 || height == 0) return std::nullopt;
  return std::pair{width, height};
}

std::map<std::uint32_t, std::string> square_pngs(const std::vector<IcnsElement>& elements) {
  std::map<std::uint32_t, std::string> by_side;
  for (const IcnsElement& element : elements) {
    const auto size = png_size(element.data);
    if (size && size->first == size->second) by_side.emplace(size->first, element.data);
  }
  return by_side;
}

}  // namespace vellmark::desktop
