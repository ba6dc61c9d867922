#pragma once
// The PNG pictures an ICO file may hold among its images.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vellmark::site_icon {

// The largest square PNG of at least `min_side` pixels that the ICO file's
// directory points at, as a view into `ico`; nothing when the bytes are no
// ICO file or it holds no such PNG. Bitmap entries are passed over.
std::optional<std::string_view> png_in_ico(std::string_view ico, std::uint32_t min_side);

// Every such PNG, largest first (in file order among equals): when the
// largest turns out to be damaged, the next may still serve.
std::vector<std::string_view> pngs_in_ico(std::string_view ico, std::uint32_t min_side);

}  // namespace vellmark::site_icon
