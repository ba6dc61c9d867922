#pragma once
#include <filesystem>

namespace vellmark::builder {

// Where one build writes: the bundle folder (under a hidden name of its own
// until the build is whole), the scratch folder of its icon set inside it,
// and the name the bundle takes once it is whole.
struct BundlePaths {
  std::filesystem::path bundle;
  std::filesystem::path scratch;
  std::filesystem::path finished;
};

}  // namespace vellmark::builder
