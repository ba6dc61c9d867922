#pragma once
#include <string>

#include "shell/result.hpp"

namespace vellmark::maker {

// Parses an absolute web address and answers its normalised form
// ("HTTP://Example.com" -> "http://example.com/"). An address holding a NUL
// byte is refused.
shell::Result<std::string> normalise_web_address(const std::string& address);

}  // namespace vellmark::maker
