#include "bundle_location.hpp"

#include "common/bundle_layout.hpp"

namespace vellmark::runtime {

namespace layout = vellmark::bundle;

std::optional<std::filesystem::path> config_location(const std::filesystem::path& executable) {
  // Lexical on purpose: links stay unresolved, so a link outside a bundle
  // reads the configuration next to the link.
  std::filesystem::path folder = executable.parent_path();
  if (folder.empty() || folder == folder.root_path()) return std::nullopt;
  return folder.parent_path() / layout::resources_folder / layout::config_file;
}

std::optional<std::filesystem::path> enclosing_bundle(const std::filesystem::path& executable) {
  return layout::enclosing_bundle(executable, layout::runtime_file);
}

std::filesystem::path bundle_folder(const std::filesystem::path& executable) {
  // The folder two levels up holds what config.json sits beside; in a bundle
  // that is Contents, and the folder above it is the bundle.
  return executable.parent_path().parent_path().parent_path();
}

}  // namespace vellmark::runtime
