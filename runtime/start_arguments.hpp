#pragma once
// What a start of the runtime is asked, from its command line: the bundle's
// config.json stays its only configuration, so the arguments only say how
// this start came about (the session's autostart) and which page of the
// site to show (an address handed over by the launcher or the command).
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace vellmark::runtime {

struct StartArguments {
  bool at_login = false;               // started by the session's autostart entry
  std::optional<std::string> address;  // a page to show
};

// `arguments` without the program name: [--at-login] [--] [ADDRESS]. The
// address is checked where it is placed, not here.
Result<StartArguments> read_start_arguments(const std::vector<std::string>& arguments);

}  // namespace vellmark::runtime
