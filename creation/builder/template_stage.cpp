#include "template_stage.hpp"

#include <mutex>

#include "common/bundle_layout.hpp"
#include "common/file_io.hpp"
#include "common/json_string.hpp"
#include "common/markup_escape.hpp"
#include "common/replace_all.hpp"
#include "common/utf8.hpp"
#include "maker_resources.hpp"

namespace vellmark::builder {

namespace fs = std::filesystem;

Status fill_template(const fs::path& template_file, const fs::path& target,
                     const std::vector<Replacement>& replacements) {
  // The templates are a few hundred bytes; anything this long is not one.
  constexpr std::size_t template_limit = 1 << 20;
  auto text = read_file(template_file, template_limit);
  std::error_code error;
  const fs::perms mode = fs::status(template_file, error).permissions() & fs::perms::mask;
  if (!text) return Error{text.error()};
  if (error) return Error{"cannot read " + template_file.string() + ": " + error.message()};
  if (!is_valid_utf8(*text)) return Error{template_file.string() + " is not UTF-8"};
  for (const auto& replacement : replacements) *text = replace_all(*text, replacement.placeholder, replacement.text);
  // Part of a bundle that is only renamed into place once it is whole.
  return replace_file(target, *text, {.mode = mode, .sync = false});
}

Status run_plist_stage(const BundlePaths& paths, const std::string& name,
                       const std::optional<fs::path>& resource_folder) {
  const fs::path target = paths.bundle / bundle::contents_folder / bundle::plist_file;

  auto template_file = resolve_resource(resource_folder, plist_resource);
  if (!template_file) return Error{"failed to resolve info.plist file"};
  // The name is checked to hold only letters and spaces; escaped all the
  // same, so no name can ever add markup to the property list.
  return fill_template(*template_file, target, {{std::string(name_placeholder_plist), escape_markup(name)}});
}

Status run_config_stage(const BundlePaths& paths, const std::string& name, const std::string& url,
                        const std::string& address_placeholder, const std::optional<fs::path>& resource_folder) {
  const fs::path target = paths.bundle / bundle::contents_folder / bundle::resources_folder / bundle::config_file;

  auto template_file = resolve_resource(resource_folder, config_resource);
  if (!template_file) return Error{"failed to resolve config.json file"};
  return fill_template(*template_file, target,
                       {{std::string(name_placeholder_config), json::string_content(name)},
                        {address_placeholder, json::string_content(url)}});
}

}  // namespace vellmark::builder
