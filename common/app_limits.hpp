#pragma once
// How long a site app's name and address may be. Checked when an app is made
// and again when its runtime reads them, so that neither a hand-made
// config.json nor a name the desktop cannot carry reaches a window: the
// name becomes the app's identifier on the desktop bus, where the engine
// adds names of its own and a long one ends the program.
#include <cstddef>

namespace vellmark {

// Characters; the identifier triples a space, and stays well inside what
// the bus and the engine take.
inline constexpr std::size_t longest_app_name = 50;
// Bytes: far more than any site's address needs.
inline constexpr std::size_t longest_app_address = 4096;

}  // namespace vellmark
