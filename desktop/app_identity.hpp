#pragma once
// Who a site-app bundle is on this machine: its identifier from Info.plist,
// and the two names derived from it that must be safe where they are used —
// a folder name for its data and a D-Bus style name for the desktop.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::desktop {

// CFBundleIdentifier from <bundle>/Contents/Info.plist; the bundle folder's
// name without ".app" when that file cannot be read or gives no identifier.
std::string bundle_app_id(const std::filesystem::path& bundle);

// One folder name per identifier, never "", "." or "..", never holding '/'.
// '%', '/', control bytes and a leading '.' are written as %XX (uppercase
// hex); the empty identifier becomes "%empty", which no other identifier can
// produce. A name that would pass 255 bytes is cut and ends in "%h" and a
// hash of the identifier.
std::string data_folder_name(std::string_view app_id);

// The identifier as a valid GApplication id, which also serves as window
// class, launcher file base name and icon name. Each '.'-separated element
// keeps [A-Za-z0-9-]; every other byte, '_' included, and a leading digit
// become '_' and two uppercase hex digits; an empty element becomes "_".
// With fewer than two elements it is put under "app.vellmark.Site.". At most
// 247 characters, so that "<id>.desktop" is still a valid file name: a longer
// one is cut and given a last element "h" and a hash of the identifier.
std::string dbus_app_id(std::string_view app_id);

// The longest application id a site app can run under: the engine names
// its helper processes on the bus after it, and ends the program when that
// name would pass the bus's 255 characters.
inline constexpr std::size_t longest_usable_app_id = 190;

}  // namespace vellmark::desktop
