/*
 * Turns the text of a web app manifest into icon candidates, in the order of its "icons" array.
 * Each entry has to pass the checks of source, type, purpose and address in turn, and one that
 * fails is skipped without ending the walk. The strings read on the way are pointers into the
 * parsed document, so they hold only while it lives.
 */
#include "manifest_icons.hpp"

#include <nlohmann/json.hpp>

#include "link_address.hpp"
#include "link_words.hpp"

namespace vellmark::site_icon {

namespace {

// A member that is a string, or nothing; a member of another kind counts as
// absent, as a browser ignores it.
const std::string* string_member(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

}  // namespace

std::vector<IconCandidate> read_manifest_icons(std::string_view json, const std::string& manifest_url) {
  std::vector<IconCandidate> icons;
  // With exceptions off, broken text parses to a discarded value, which the object check below
  // turns into an empty list.
  const auto manifest = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!manifest.is_object()) return icons;
  const auto list = manifest.find("icons");
  if (list == manifest.end() || !list->is_array()) return icons;
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    const std::string* src = string_member(entry, "src");
    if (!src) continue;
    const std::string* type = string_member(entry, "type");
    if (!allows_png(type ? *type : "", type != nullptr)) continue;
    if (const std::string* purpose = string_member(entry, "purpose"); purpose && !has_word(*purpose, "any")) continue;
    auto url = resolve_link(manifest_url, *src);
    if (!url) continue;
    const std::string* sizes = string_member(entry, "sizes");
    icons.push_back({*url, sizes ? declared_side(*sizes) : 0, Origin::manifest});
  }
  return icons;
}

}  // namespace vellmark::site_icon
