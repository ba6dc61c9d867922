#pragma once
// The script that gives the asset store's pages their API, and the per-run
// token that signs its messages. Plain text in, plain text out; the backend
// only installs the script.
#include <string>
#include <string_view>

#include "shell/shell_names.hpp"

namespace shell {

// A fresh token for this run: 32 hexadecimal digits from the system's
// random source, so no page can guess what a past run used.
std::string new_page_token();

// The page-side API script for asset-store pages under `names`, bound to
// `token`. The names are expected checked (check_names): none can end a
// string or a statement in the script.
std::string page_api_script(const ShellNames& names, std::string_view token);

}  // namespace shell
