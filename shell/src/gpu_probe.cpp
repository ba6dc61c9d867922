/*
 * Gives a yes or no on using the GPU, with the reason in words: a variable set to "on" or "off"
 * wins, otherwise device files under root are searched.
 */
#include "gpu_probe.hpp"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <vector>

namespace shell {

namespace fs = std::filesystem;

GpuVerdict probe_gpu(const fs::path& root) {
  std::error_code error;
  std::vector<std::string> nodes;
  // With the error code, a missing dev/dri gives an empty loop rather than an exception.
  for (const auto& entry : fs::directory_iterator(root / "dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0) nodes.push_back(name);
  }
  // Directory order is unspecified; sorting makes the choice among several usable nodes
  // repeatable.
  std::sort(nodes.begin(), nodes.end());
  for (const auto& node : nodes) {
    const fs::path driver = fs::read_symlink(root / "sys/class/drm" / node / "device/driver", error);
    const std::string name = error ? std::string() : driver.filename().string();
    // Virtual devices for tests and headless setups: nothing draws faster there.
    if (!name.empty() && name != "vgem" && name != "vkms") return {true, "render node " + node + " (" + name + ")"};
  }
  // Also reached when the nodes found were all virtual or had no readable driver link.
  for (const char* device : {"dev/nvidiactl", "dev/nvidia0"}) {
    if (fs::exists(root / device, error)) return {true, std::string("device node /") + device};
  }
  return {false, nodes.empty() ? "no render node" : "only virtual render nodes"};
}

GpuVerdict decide_gpu(const std::string& variable, const char* value, const fs::path& root) {
  const std::string_view word = value ? value : "";
  // Any other word, or none, leaves the decision to the probe.
  if (word == "on" || word == "off") return {word == "on", variable + "=" + std::string(word)};
  return probe_gpu(root);
}

}  // namespace shell
