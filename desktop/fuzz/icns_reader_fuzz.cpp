// The runtime's ICNS reader on any bytes. What it accepts is exactly a file
// the ICNS writer makes from the elements it read, byte for byte; the square
// pictures it picks are PNGs of the side they are filed under, and checking
// that they decode is safe on any of them.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/png_header.hpp"
#include "desktop/icns_reader.hpp"
#include "desktop/png_check.hpp"
#include "tools/iconutil/icns_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto elements = vellmark::desktop::read_icns(bytes);
  if (!elements) return 0;

  std::vector<vellmark::tools::IcnsElement> again;
  for (const auto& element : *elements) {
    if (element.type.size() != 4) std::abort();
    again.push_back({element.type, element.data});
  }
  const vellmark::Result<std::string> written = vellmark::tools::write_icns(again);
  if (!written || *written != bytes) std::abort();

  for (const auto& [side, png] : vellmark::desktop::square_pngs(*elements)) {
    const auto png_side = vellmark::read_png_size(png);
    if (!png_side || png_side->width != side || png_side->height != side) std::abort();
    // Whatever the bytes after the header, the check answers without a fault.
    (void)vellmark::desktop::png_decodes(png, side);
  }
  return 0;
}
