#pragma once
#include "shell/app.hpp"

namespace vellmark::maker {

inline constexpr const char* package_name = "Vellmark";

// The product's names, as the shell takes them.
shell::ShellNames shell_names();

// The content security policy of every page of the maker's asset store.
std::string content_security_policy(const shell::ShellNames& schemes);

// The maker's own icon in the sizes its windows show, read from the icon
// theme folder in its resources; sizes that are missing are left out.
std::vector<std::string> window_icons(const std::optional<std::filesystem::path>& resources);

// The maker's fixed application description: its page, policy and window.
shell::AppDescription app_description(shell::AssetStore assets);

}  // namespace vellmark::maker
