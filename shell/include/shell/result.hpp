#pragma once
// The shell speaks the programs' own error values.
#include "common/result.hpp"

namespace shell {

using vellmark::Error;
using vellmark::Status;
template <class T>
using Result = vellmark::Result<T>;

}  // namespace shell
