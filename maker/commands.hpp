#pragma once
#include "command_table.hpp"
#include "shell/open_address.hpp"

namespace vellmark::maker {

// The maker's command table, its bodies bound to the real constants.
// `opener` is the shell's open operation with the link rule compiled once.
CommandTable maker_commands(const shell::LinkOpener& opener);

}  // namespace vellmark::maker
