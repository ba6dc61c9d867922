#pragma once
// Light or dark windows: the app's own choice first, then the desktop's
// (its settings portal's org.freedesktop.appearance color-scheme), then the
// toolkit's own setting, which GTK 3 alone reads.
#include <cstdint>
#include <optional>

#include "shell/app.hpp"

namespace shell {

// The portal's values: 0 no preference, 1 dark, 2 light; others are
// treated as no preference.
bool windows_are_dark(Appearance chosen, std::optional<std::uint32_t> desktop_scheme, bool toolkit_prefers_dark);

}  // namespace shell
