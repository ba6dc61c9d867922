#pragma once
#include "shell/app.hpp"

namespace vellmark::maker {

inline constexpr const char* package_name = "Vellmark";

// The content security policy of every page of the maker's asset store.
std::string content_security_policy();

// The maker's fixed application description: its page, policy and window.
shell::AppDescription app_description(shell::AssetStore assets);

}  // namespace vellmark::maker
