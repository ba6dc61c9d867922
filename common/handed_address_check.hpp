#pragma once
// What any address handed to a site app must be before it is placed, by the
// running app or by the command that starts it: a web address of a length
// an app is made with, naming a host and no user name or password.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace vellmark {

// The parts of the address the checks need, as GLib's URI parser gives them.
struct AddressParts {
  std::string scheme;  // lower case; empty when the text is no URI
  std::string host;
  bool has_user_info = false;
  std::size_t length = 0;  // of the whole address, in bytes
};

AddressParts address_parts(std::string_view address);

// The error says why the address is not opened.
Status check_handed_address(const AddressParts& address);

}  // namespace vellmark
