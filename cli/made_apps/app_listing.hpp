#pragma once
// Finding the apps Vellmark made on this account: every launcher entry in
// the user's applications folder that carries our marks. Entries without
// them are never read further, let alone touched.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "common/file_descriptor.hpp"
#include "common/result.hpp"
#include "desktop/xdg_dirs.hpp"
#include "made_app.hpp"

namespace vellmark::made_apps {

// The app one launcher file stands for; nothing when the file is not one of
// ours, cannot be read, or its marks name another app than its file name
// does or a bundle path that is not absolute. `our_runtime` is this Vellmark's runtime
// executable, which the bundle's copy is compared with.
std::optional<MadeApp> read_made_app(const std::filesystem::path& entry, const desktop::XdgDirs& dirs,
                                     std::string_view our_runtime);

// Every app, sorted by name, then id; an error when the applications folder
// exists but cannot be read.
Result<std::vector<MadeApp>> find_made_apps(const desktop::XdgDirs& dirs, std::string_view our_runtime);

// Whether the bundle the entry names still is this app: the entry names a
// path, and whatever sits there now is not ours to change unless it is.
bool bundle_holds_app(const MadeApp& app);

// The bundle's runtime executable.
std::filesystem::path runtime_path(const std::filesystem::path& bundle);

// The bundle's folder of executables (Contents/MacOS), reached without
// following a link at the bundle or below it: a link there leads to a
// folder that is not the bundle's. The error names the step that is not.
Result<FileDescriptor> open_runtime_folder(const std::filesystem::path& bundle);

}  // namespace vellmark::made_apps
