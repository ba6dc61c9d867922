#pragma once
#include "support/temp_folder.hpp"

namespace vellmark::updates::testing {
using vellmark::testing::TempFolder;
}  // namespace vellmark::updates::testing
