#pragma once
// The languages a page's spelling is checked in, from the user's locale.
#include <string>
#include <vector>

namespace shell {

// The names of the user's locale as the C library lists them ("de_CH.UTF-8",
// "de_CH", "de.UTF-8", "de", "C"): those that name a language ("de_CH",
// then "de"), in their order; the engine keeps those that have a dictionary.
std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names);

}  // namespace shell
