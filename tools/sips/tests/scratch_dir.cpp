#include "scratch_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace vellmark::tools::testing {

ScratchDir::ScratchDir() {
    std::string pattern = ::testing::TempDir() + "vm-tools-XXXXXX";
    // mkdtemp overwrites the six X's in place, so pattern holds the real name only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // With an error_code, a failed removal doesn't throw from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace vellmark::tools::testing
