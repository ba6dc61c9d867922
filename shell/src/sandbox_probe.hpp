#pragma once
// Whether the engine can shut each page's process into a sandbox of its own:
// that takes user namespaces, which some kernels refuse to users, told from
// the kernel's settings alone, without starting anything.
#include <filesystem>
#include <string>

namespace shell {

struct SandboxVerdict {
  bool possible = false;
  std::string reason;  // why not, for the line on standard error
};

// `root` stands for "/"; `uid` is the user's. The superuser may always make
// namespaces; anyone else needs user.max_user_namespaces above 0 and, on
// kernels that have them, kernel.unprivileged_userns_clone on and
// kernel.apparmor_restrict_unprivileged_userns off (or bubblewrap allowed
// by its own profile).
SandboxVerdict probe_sandbox(const std::filesystem::path& root, unsigned uid);

}  // namespace shell
