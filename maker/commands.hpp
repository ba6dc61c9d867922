#pragma once
#include "command_table.hpp"

namespace vellmark::maker {

// The maker's command table, its bodies bound to the real constants.
CommandTable maker_commands();

}  // namespace vellmark::maker
