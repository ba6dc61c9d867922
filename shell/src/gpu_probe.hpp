#pragma once
// Whether this machine draws with a hardware GPU, told from device nodes
// alone: a few file-system looks, no graphics start-up. Without one, GPU
// compositing runs through a software GL that costs memory and start-up
// time and gains nothing.
#include <filesystem>
#include <string>

namespace shell {

struct GpuVerdict {
  bool hardware = false;
  std::string reason;  // what decided, for a debug line
};

// A DRM render node (dev/dri/renderD*) whose driver is a real one (not the
// virtual vgem or vkms), or an NVIDIA device node. `root` stands for "/".
GpuVerdict probe_gpu(const std::filesystem::path& root);

// The user's word first: `value`, read from the environment variable
// `variable`, decides when it is "on" or "off"; anything else leaves it to
// the probe.
GpuVerdict decide_gpu(const std::string& variable, const char* value, const std::filesystem::path& root);

}  // namespace shell
