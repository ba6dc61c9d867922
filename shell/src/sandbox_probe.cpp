#include "sandbox_probe.hpp"

#include <optional>

#include "common/file_io.hpp"

namespace shell {

namespace {

namespace fs = std::filesystem;

// A number the kernel keeps under /proc/sys; nothing when it has none.
std::optional<long> kernel_setting(const fs::path& root, const char* name) {
  auto text = vellmark::read_file(root / "proc/sys" / name, 64);
  if (!text) return std::nullopt;
  try {
    return std::stol(*text);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

SandboxVerdict probe_sandbox(const fs::path& root, unsigned uid) {
  if (uid == 0) return {true, ""};
  if (const auto most = kernel_setting(root, "user/max_user_namespaces"); most && *most <= 0) {
    return {false, "the system allows no user namespaces"};
  }
  if (const auto clone = kernel_setting(root, "kernel/unprivileged_userns_clone"); clone && *clone == 0) {
    return {false, "the system allows user namespaces to the superuser only"};
  }
  // Ubuntu's AppArmor lets only programs with a profile of their own make
  // them; bubblewrap ships one where this is on.
  if (const auto restricted = kernel_setting(root, "kernel/apparmor_restrict_unprivileged_userns");
      restricted && *restricted != 0 && !fs::exists(root / "etc/apparmor.d/bwrap-userns-restrict") &&
      !fs::exists(root / "etc/apparmor.d/bwrap")) {
    return {false, "AppArmor allows user namespaces only to programs with a profile"};
  }
  return {true, ""};
}

}  // namespace shell
