#pragma once
#include <string>

#include "common/result.hpp"

namespace vellmark::app_request {

// Parses an absolute web address and answers its normalised form
// ("HTTP://Example.com" -> "http://example.com/"). An address holding a NUL
// byte is refused.
Result<std::string> normalise_web_address(const std::string& address);

}  // namespace vellmark::app_request
