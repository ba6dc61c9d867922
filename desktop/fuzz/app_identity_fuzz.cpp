// A bundle's identity from any Info.plist. The scanner survives any text; the
// identifier it finds, whatever its bytes, gives a data folder name that is a
// single safe path element and a desktop id that GLib takes as valid; two
// different identifiers never share a data folder.
#include <gio/gio.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/app_identity.hpp"
#include "desktop/plist_scan.hpp"

namespace {

using namespace vellmark::desktop;

void check_names(std::string_view id) {
  const std::string folder = data_folder_name(id);
  if (folder.empty() || folder == "." || folder == ".." || folder.size() > 255) std::abort();
  if (folder.find('/') != std::string::npos || folder.find('\0') != std::string::npos) std::abort();

  const std::string dbus = dbus_app_id(id);
  if (!g_application_id_is_valid(dbus.c_str())) std::abort();
  // The launcher file name "<id>.desktop" must fit a file name.
  if (dbus.size() + 8 > 255) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The input as a property list, and as two raw identifiers cut at the
  // first NUL.
  if (const std::optional<std::string> id = plist_string(input, "CFBundleIdentifier")) check_names(*id);
  plist_string(input, "CFBundleName");

  const std::size_t cut = input.find('\0');
  const std::string_view a = input.substr(0, cut);
  const std::string_view b = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  check_names(a);
  check_names(b);
  if (a != b && data_folder_name(a) == data_folder_name(b)) std::abort();
  return 0;
}
