#pragma once
// Putting this Vellmark's runtime into a bundle made earlier.
#include <filesystem>
#include <string_view>

#include "common/result.hpp"
#include "made_app.hpp"

namespace vellmark::made_apps {

// Whether the app's runtime is one that update may replace: a file with the
// runtime's stamp (as the list read it), in a Contents/MacOS reached
// without links. The error says why not.
Status runtime_replaceable(const MadeApp& app);

// Writes the runtime beside the bundle's copy and renames it over it, with
// the copy's permission bits: a crash leaves the old runtime or the new one.
// Nothing else in the bundle is touched. Only a file that carries a
// runtime's stamp is replaced, in a Contents/MacOS reached without links.
Status replace_runtime(const std::filesystem::path& bundle, std::string_view our_runtime);

}  // namespace vellmark::made_apps
