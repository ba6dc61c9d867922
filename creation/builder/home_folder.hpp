#pragma once
#include <filesystem>
#include <optional>

namespace vellmark::builder {

// The user's home folder: HOME when set and not empty, else the password
// database entry of the real user; nothing when neither answers.
std::optional<std::filesystem::path> real_home_folder();

}  // namespace vellmark::builder
