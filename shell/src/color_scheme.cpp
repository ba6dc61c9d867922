/*
 * Asks three sources in turn; a missing desktop scheme equals neither 1u nor 2u, so the toolkit's
 * setting decides.
 */
#include "color_scheme.hpp"

namespace shell {

bool windows_are_dark(Appearance chosen, std::optional<std::uint32_t> desktop_scheme, bool toolkit_prefers_dark) {
  if (chosen == Appearance::Dark) return true;
  if (chosen == Appearance::Light) return false;
  if (desktop_scheme == 1u) return true;
  if (desktop_scheme == 2u) return false;
  return toolkit_prefers_dark;
}

}  // namespace shell
