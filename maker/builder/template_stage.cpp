#include "template_stage.hpp"

#include <iostream>
#include <mutex>

#include "bundle_layout.hpp"
#include "common/file_io.hpp"
#include "common/json_string.hpp"
#include "common/markup_escape.hpp"
#include "text_substitution.hpp"

namespace vellmark::builder {

namespace fs = std::filesystem;

bool fill_template(const fs::path& template_file, const fs::path& target,
                   const std::vector<Replacement>& replacements) {
  // The templates are a few hundred bytes; anything this long is not one.
  constexpr std::size_t template_limit = 1 << 20;
  auto text = read_file(template_file, template_limit);
  std::error_code error;
  const fs::perms mode = fs::status(template_file, error).permissions() & fs::perms::mask;
  if (!text || error || !is_valid_utf8(*text)) return false;
  for (const auto& replacement : replacements) *text = replace_all(*text, replacement.placeholder, replacement.text);
  // Part of a bundle that is only renamed into place once it is whole.
  return static_cast<bool>(replace_file(target, *text, {.mode = mode, .sync = false}));
}

bool run_plist_stage(const BundlePaths& paths, const std::string& name,
                     const std::optional<fs::path>& resource_folder) {
  const fs::path target = paths.bundle / contents_folder / plist_file;

  auto template_file = resolve_resource(resource_folder, plist_resource);
  if (!template_file) {
    std::cerr << "failed to resolve info.plist file\n";
    return false;
  }
  // The name is checked to hold only letters and spaces; escaped all the
  // same, so no name can ever add markup to the property list.
  return fill_template(*template_file, target, {{std::string(name_placeholder_plist), escape_markup(name)}});
}

bool run_config_stage(const BundlePaths& paths, const std::string& name, const std::string& url,
                      const std::string& address_placeholder, const std::optional<fs::path>& resource_folder) {
  const fs::path target = paths.bundle / contents_folder / resources_folder / config_file;

  auto template_file = resolve_resource(resource_folder, config_resource);
  if (!template_file) {
    std::cerr << "failed to resolve config.json file\n";
    return false;
  }
  return fill_template(*template_file, target,
                       {{std::string(name_placeholder_config), json::string_content(name)},
                        {address_placeholder, json::string_content(url)}});
}

}  // namespace vellmark::builder
