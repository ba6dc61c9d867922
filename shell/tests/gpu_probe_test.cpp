/*
 * Builds small folder trees laid out like a Linux system's device files and checks what the GPU
 * probe concludes from them. The root is an argument, so the machine's own hardware plays no part.
 * The probe goes by the names of device nodes and driver links, and its reason text tells which
 * one decided.
 */
#include "gpu_probe.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

// A made-up root with the device nodes and driver links a case names.
class FakeRoot {
 public:
  void render_node(const std::string& node, const std::string& driver) {
    fs::create_directories(root_ / "dev/dri");
    // An ordinary one-byte file does for a device node.
    std::ofstream(root_ / "dev/dri" / node).put('x');
    const fs::path device = root_ / "sys/class/drm" / node / "device";
    fs::create_directories(device);
    // The link leads nowhere, as no driver folder is made here; the name at the end of its target
    // is enough.
    if (!driver.empty()) fs::create_symlink("../../../../bus/platform/drivers/" + driver, device / "driver");
  }
  void file(const std::string& path) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path).put('x');
  }
  const fs::path& path() const { return folder_.path(); }

 private:
  vellmark::testing::TempFolder folder_;
  // Bound to the path of `folder_`, so `folder_` must stay declared first.
  const fs::path& root_ = folder_.path();
};

TEST(GpuProbe, RealDriversCountVirtualOnesDoNot) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> nodes;  // render node, driver ("" for no link)
    std::vector<std::string> files;
    bool hardware;
    // With several nodes one real driver is enough: `vkms` is passed over and the reason names
    // `renderD129`.
    const char* reason;
  };
  const Case cases[] = {
      {"nothing at all", {}, {}, false, "no render node"},
      {"an Intel render node", {{"renderD128", "i915"}}, {}, true, "render node renderD128 (i915)"},
      {"vgem only", {{"renderD128", "vgem"}}, {}, false, "only virtual render nodes"},
      {"vkms then a real one",
       {{"renderD128", "vkms"}, {"renderD129", "amdgpu"}},
       {},
       true,
       "render node renderD129 (amdgpu)"},
      {"a node without a driver link", {{"renderD128", ""}}, {}, false, "only virtual render nodes"},
      {"card nodes are not render nodes", {{"card0", "i915"}}, {}, false, "no render node"},
      {"NVIDIA's own driver", {}, {"dev/nvidiactl"}, true, "device node /dev/nvidiactl"},
  };
  for (const auto& c : cases) {
    FakeRoot root;
    for (const auto& [node, driver] : c.nodes) root.render_node(node, driver);
    for (const auto& file : c.files) root.file(file);
    const auto verdict = shell::probe_gpu(root.path());
    EXPECT_EQ(verdict.hardware, c.hardware) << c.label;
    EXPECT_EQ(verdict.reason, c.reason) << c.label;
  }
}

TEST(GpuProbe, TheUsersWordComesFirst) {
  FakeRoot root;
  root.render_node("renderD128", "i915");
  // The root holds a real driver, so only the word `off` can give this result.
  const auto off = shell::decide_gpu("APP_GPU", "off", root.path());
  EXPECT_FALSE(off.hardware);
  EXPECT_EQ(off.reason, "APP_GPU=off");
  // An empty root has no node to find, so only the word `on` can make this true.
  EXPECT_TRUE(shell::decide_gpu("APP_GPU", "on", FakeRoot().path()).hardware);
  EXPECT_TRUE(shell::decide_gpu("APP_GPU", "yes please", root.path()).hardware);
  EXPECT_TRUE(shell::decide_gpu("APP_GPU", nullptr, root.path()).hardware);
}

}  // namespace
