#pragma once
// Putting this Vellmark's runtime into a bundle made earlier.
#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace vellmark::made_apps {

// Writes the runtime beside the bundle's copy and renames it over it, with
// the copy's permission bits: a crash leaves the old runtime or the new one.
// Nothing else in the bundle is touched.
Status replace_runtime(const std::filesystem::path& bundle, std::string_view our_runtime);

}  // namespace vellmark::made_apps
