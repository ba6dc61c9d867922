#pragma once
// Where the running program lives.
#include <filesystem>
#include <optional>
#include <string>

namespace shell {

// The executable's path as it was started, symbolic links not resolved.
std::optional<std::filesystem::path> executable_path();

// The running image itself, symbolic links resolved: where the program's
// file really lies, whatever link it was started through.
std::optional<std::filesystem::path> running_image();

// The resource folder of the bundle holding the executable:
// <bundle>/Contents/Resources for <bundle>/Contents/MacOS/<exe>.
std::optional<std::filesystem::path> resource_folder();

// The running application's name: the bundle folder's name without ".app"
// when the executable sits in a bundle, `fallback` otherwise.
std::string application_name(const std::string& fallback);

}  // namespace shell
