#pragma once
// What a site may do that touches the user (show notifications, know the
// location, use the camera ...): the user's answers per origin and kind, as
// kept in the program's data folder, and the question put to the user.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/result.hpp"

namespace shell {

// Downloads: several files, one after another, that the user did not start.
enum class PermissionKind { Notifications, Location, Camera, Microphone, Screen, Clipboard, Downloads };
enum class PermissionAnswer { Allow, Block };

// The name of a kind in the kept file: "notifications", "location" ...
std::string_view permission_key(PermissionKind kind);

class SitePermissions {
 public:
  std::optional<PermissionAnswer> find(const std::string& origin, PermissionKind kind) const;
  void set(const std::string& origin, PermissionKind kind, PermissionAnswer answer);
  // The origins with this answer for this kind.
  std::vector<std::string> origins(PermissionKind kind, PermissionAnswer answer) const;
  bool empty() const { return answers_.empty(); }

  // One group per origin, one key per kind: "notifications=allow". Kinds and
  // answers this version does not know are passed over (a later version
  // may have written them); a file that is not of this layout is an error.
  static Result<SitePermissions> read(std::string_view text);
  std::string write() const;

 private:
  std::map<std::pair<std::string, PermissionKind>, PermissionAnswer> answers_;
};

// What the kept answers say of a request for all of `kinds` together: any
// kind blocked blocks it, all allowed allow it; else nothing (ask the user).
std::optional<PermissionAnswer> kept_answer(const SitePermissions& kept, const std::string& origin,
                                            const std::vector<PermissionKind>& kinds);

// The kind a page's permission query (navigator.permissions) names:
// "notifications", "geolocation", "camera", "microphone", "clipboard-read";
// nothing for others.
std::optional<PermissionKind> queried_permission_kind(std::string_view name);

// "mail.example.com wants to use your camera and microphone".
std::string permission_question(std::string_view host, const std::vector<PermissionKind>& kinds);

}  // namespace shell
