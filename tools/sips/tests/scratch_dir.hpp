#pragma once
#include "support/temp_folder.hpp"

namespace vellmark::tools::testing {
using ScratchDir = vellmark::testing::TempFolder;
}  // namespace vellmark::tools::testing
