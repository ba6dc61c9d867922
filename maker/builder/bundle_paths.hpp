#pragma once
#include <filesystem>

namespace vellmark::builder {

// Where one build writes: the bundle folder, and the scratch folder of its
// icon set inside it.
struct BundlePaths {
  std::filesystem::path bundle;
  std::filesystem::path scratch;
};

}  // namespace vellmark::builder
