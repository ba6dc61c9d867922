// Any kept settings file, as an older or damaged version may have left it:
// reading never fails other than with an error, and what is read writes out
// into a file that reads back to the same settings.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/key_file.hpp"
#include "site_permissions.hpp"
#include "site_window/window_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto file = vellmark::parse_key_file(text)) {
    const std::string written = vellmark::write_key_file(*file);
    auto again = vellmark::parse_key_file(written);
    if (!again || vellmark::write_key_file(*again) != written) std::abort();
  }
  if (auto permissions = shell::SitePermissions::read(text)) {
    const std::string written = permissions->write();
    auto again = shell::SitePermissions::read(written);
    if (!again || again->write() != written) std::abort();
  }
  if (auto state = shell::WindowState::read(text)) {
    auto again = shell::WindowState::read(state->write());
    if (!again || !(*again == *state)) std::abort();
  }
  return 0;
}
