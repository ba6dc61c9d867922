/*
 * Keeps one answer for each pair of origin and permission kind, and carries them to and from
 * key-file text with origins as group names. Reading and writing share one table of keys. The free
 * functions serve a request: `kept_answer` settles it from stored answers where they suffice, and
 * `permission_question` words what to ask the user.
 */
#include "site_permissions.hpp"

#include <algorithm>
#include <array>

#include "common/key_file.hpp"

namespace shell {

namespace {

// `write` puts these keys in the text and `read` looks them up, so after a key is renamed, answers
// kept under the old one are skipped.
constexpr std::array<std::pair<PermissionKind, std::string_view>, 7> kind_names{{
    {PermissionKind::Notifications, "notifications"},
    {PermissionKind::Location, "location"},
    {PermissionKind::Camera, "camera"},
    {PermissionKind::Microphone, "microphone"},
    {PermissionKind::Screen, "screen"},
    {PermissionKind::Clipboard, "clipboard"},
    {PermissionKind::Downloads, "downloads"},
}};

std::optional<PermissionKind> kind_named(std::string_view name) {
  for (const auto& [kind, key] : kind_names) {
    if (key == name) return kind;
  }
  return std::nullopt;
}

bool has(const std::vector<PermissionKind>& kinds, PermissionKind kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

std::string_view permission_key(PermissionKind kind) {
  for (const auto& [known, key] : kind_names) {
    if (known == kind) return key;
  }
  // Reached only by a kind without a row in `kind_names`; `write` would then store its answer
  // under an empty key, so a new kind needs a row.
  return {};
}

std::optional<PermissionAnswer> SitePermissions::find(const std::string& origin, PermissionKind kind) const {
  const auto found = answers_.find({origin, kind});
  if (found == answers_.end()) return std::nullopt;
  return found->second;
}

void SitePermissions::set(const std::string& origin, PermissionKind kind, PermissionAnswer answer) {
  answers_[{origin, kind}] = answer;
}

std::vector<std::string> SitePermissions::origins(PermissionKind kind, PermissionAnswer answer) const {
  std::vector<std::string> list;
  for (const auto& [key, value] : answers_) {
    if (key.second == kind && value == answer) list.push_back(key.first);
  }
  return list;
}

Result<SitePermissions> SitePermissions::read(std::string_view text) {
  auto file = vellmark::parse_key_file(text);
  // Text that does not parse fails as a whole; no partial set of answers is returned.
  if (!file) return Error{file.error()};
  SitePermissions permissions;
  for (const auto& group : *file) {
    for (const auto& [key, value] : group.entries) {
      const auto kind = kind_named(key);
      // An unknown key is passed over rather than failing the read, and a later `write` no longer
      // contains it.
      if (!kind) continue;
      // A value other than these two stores nothing, so the pair stays unanswered.
      if (value == "allow") permissions.set(group.name, *kind, PermissionAnswer::Allow);
      if (value == "block") permissions.set(group.name, *kind, PermissionAnswer::Block);
    }
  }
  return permissions;
}

std::string SitePermissions::write() const {
  vellmark::KeyFile file;
  for (const auto& [key, answer] : answers_) {
    // Only the last group is compared, so this relies on `answers_` yielding an origin's entries
    // one after another; two kinds for one origin then share a group.
    if (file.empty() || file.back().name != key.first) file.push_back({key.first, {}});
    file.back().entries.emplace_back(std::string(permission_key(key.second)),
                                     answer == PermissionAnswer::Allow ? "allow" : "block");
  }
  return vellmark::write_key_file(file);
}

std::optional<PermissionAnswer> kept_answer(const SitePermissions& kept, const std::string& origin,
                                            const std::vector<PermissionKind>& kinds) {
  // Stays true for an empty `kinds`, which therefore counts as allowed.
  bool all_allowed = true;
  for (PermissionKind kind : kinds) {
    const auto answer = kept.find(origin, kind);
    // One block settles the whole request: with the camera unanswered and the microphone blocked,
    // the answer is Block.
    if (answer == PermissionAnswer::Block) return PermissionAnswer::Block;
    // An unanswered kind equals neither answer, so camera allowed and microphone unanswered ends
    // in no kept answer.
    all_allowed = all_allowed && answer == PermissionAnswer::Allow;
  }
  if (all_allowed) return PermissionAnswer::Allow;
  return std::nullopt;
}

// Pages' names differ from the stored keys, as "geolocation" does from "location", so the two
// tables are not interchangeable. Screen and downloads have no name here.
std::optional<PermissionKind> queried_permission_kind(std::string_view name) {
  static constexpr std::pair<std::string_view, PermissionKind> names[] = {
      {"notifications", PermissionKind::Notifications},
      {"geolocation", PermissionKind::Location},
      {"camera", PermissionKind::Camera},
      {"microphone", PermissionKind::Microphone},
      {"clipboard-read", PermissionKind::Clipboard},
  };
  for (const auto& [known, kind] : names) {
    if (known == name) return kind;
  }
  return std::nullopt;
}

std::string permission_question(std::string_view host, const std::vector<PermissionKind>& kinds) {
  std::string wants;
  // The pair has to be tested before either device alone, or the question would name just one of
  // them.
  if (has(kinds, PermissionKind::Camera) && has(kinds, PermissionKind::Microphone)) {
    wants = "use your camera and microphone";
  } else if (has(kinds, PermissionKind::Camera)) {
    wants = "use your camera";
  } else if (has(kinds, PermissionKind::Microphone)) {
    wants = "use your microphone";
  } else if (has(kinds, PermissionKind::Screen)) {
    wants = "share your screen";
  } else if (has(kinds, PermissionKind::Location)) {
    wants = "know your location";
  } else if (has(kinds, PermissionKind::Clipboard)) {
    wants = "read your clipboard";
  } else if (has(kinds, PermissionKind::Downloads)) {
    wants = "download several files";
  } else {
    // Taken for notifications, and also when `kinds` is empty.
    wants = "show notifications";
  }
  return std::string(host) + " wants to " + wants;
}

}  // namespace shell
