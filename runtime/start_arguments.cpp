/*
 * Reads the arguments in one pass, left to right, and gives up at the first unknown option or
 * second address.
 */
#include "start_arguments.hpp"

#include "desktop/autostart.hpp"

namespace vellmark::runtime {

Result<StartArguments> read_start_arguments(const std::vector<std::string>& arguments) {
  StartArguments start;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    if (!options_ended && argument == "--") {
      // From here on even "--at-login", or another "--", counts as an address.
      options_ended = true;
    } else if (!options_ended && argument == desktop::at_login_argument) {
      start.at_login = true;
    } else if (!options_ended && argument.size() > 1 && argument[0] == '-') {
      // A lone "-" is too short to get here and becomes the address.
      return Error{"unknown option " + argument};
    } else if (start.address) {
      return Error{"one address at a time is opened"};
    } else {
      start.address = argument;
    }
  }
  return start;
}

}  // namespace vellmark::runtime
