#include "config_location.hpp"

namespace vellmark::runtime {

std::optional<std::filesystem::path> config_location(const std::filesystem::path& executable) {
  // Lexical on purpose: links stay unresolved, so a link outside a bundle
  // reads the configuration next to the link.
  std::filesystem::path folder = executable.parent_path();
  if (folder.empty() || folder == folder.root_path()) return std::nullopt;
  return folder.parent_path() / "Resources" / "config.json";
}

}  // namespace vellmark::runtime
