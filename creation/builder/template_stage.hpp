#pragma once
// Property-list and configuration stages: copy a template from the maker's
// resources into the bundle, then fill its placeholders in place.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bundle_paths.hpp"
#include "common/result.hpp"

namespace vellmark::builder {

inline constexpr std::string_view name_placeholder_plist = "InputDisplayName";
inline constexpr std::string_view name_placeholder_config = "Tessel Marquand";

struct Replacement {
  std::string placeholder;
  std::string text;
};

// Writes `template_file`, which must be UTF-8, to `target` with its
// permission bits and the replacements applied one after the other, each to
// the result of the one before. Nothing is written when it fails.
Status fill_template(const std::filesystem::path& template_file, const std::filesystem::path& target,
                     const std::vector<Replacement>& replacements);

Status run_plist_stage(const BundlePaths& paths, const std::string& name,
                       const std::optional<std::filesystem::path>& resource_folder);

// `address_placeholder` is the maker's own web address, the text that stands
// for the address in the configuration template.
Status run_config_stage(const BundlePaths& paths, const std::string& name, const std::string& url,
                        const std::string& address_placeholder,
                        const std::optional<std::filesystem::path>& resource_folder);

}  // namespace vellmark::builder
