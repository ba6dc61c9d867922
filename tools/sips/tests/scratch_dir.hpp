#pragma once
// A fresh folder under the test temp folder, removed with everything in it.
#include <filesystem>

namespace vellmark::tools::testing {

class ScratchDir {
public:
    ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vellmark::tools::testing
