#pragma once
// The PNG pictures an ICO file may hold among its images.
#include <cstdint>
#include <string_view>
#include <vector>

namespace vellmark::site_icon {

// Every square PNG of at least `min_side` pixels that the ICO file's
// directory points at, as views into `ico`, largest first (in file order
// among equals): when the largest turns out to be damaged, the next may
// still serve. None when the bytes are no ICO file or it holds no such PNG;
// bitmap entries are passed over.
std::vector<std::string_view> pngs_in_ico(std::string_view ico, std::uint32_t min_side);

}  // namespace vellmark::site_icon
