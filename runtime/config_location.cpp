#include "config_location.hpp"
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

}  // namespace vellmark::runtime
