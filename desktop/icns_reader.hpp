#pragma once
// Reading an ICNS icon file: "icns", the big-endian length of the whole file,
// then elements of a four-byte type, a big-endian length that counts the
// element's own eight-byte header, and the data. The bytes come from a bundle
// on disk, so every length is checked before it is believed.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellmark::desktop {

// Our icon files hold ten PNGs of at most 1024 px; a larger file, or one of
// more elements, is not ours and is not read (a file of millions of empty
// elements would otherwise cost far more memory than its size).
inline constexpr std::size_t icns_file_limit = 64 * 1024 * 1024;
inline constexpr std::size_t icns_element_limit = 64;

struct IcnsElement {
  std::string type;  // four bytes, such as "ic07"
  std::string data;
};

// All elements in file order, or nothing when the magic is wrong, the stated
// total length is not the number of bytes given, an element's length is
// below eight or runs past the end, or there are more than
// icns_element_limit elements.
std::optional<std::vector<IcnsElement>> read_icns(std::string_view bytes);

// The square PNG images among the elements, keyed by side length; when two
// elements have the same side, the first one in the file is kept. Elements
// in the older non-PNG formats are left out.
std::map<std::uint32_t, std::string> square_pngs(const std::vector<IcnsElement>& elements);

}  // namespace vellmark::desktop
