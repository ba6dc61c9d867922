#include "create_command.hpp"

#include <filesystem>
#include <system_error>

#include "app_request/form_address.hpp"
#include "app_request/form_rules.hpp"
#include "app_request/web_address.hpp"
#include "creation/app_creation.hpp"
#include "creation/site_icon/picture_file.hpp"

namespace vellmark::cli {

namespace {

// The builder takes exactly "default" for its own picture, so a file of
// that name must reach it as a path that cannot be mistaken for the word.
std::string icon_argument(const std::optional<std::string>& icon) {
  if (!icon) return "default";
  std::error_code error;
  auto absolute = std::filesystem::absolute(*icon, error);
  return error ? *icon : absolute.string();
}

}  // namespace

Outcome run_create(const CreateApp& request, const builder::BuildEnvironment& environment,
                   const std::optional<desktop::XdgDirs>& dirs, const site_icon::Fetch& fetch) {
  // The form checks what was typed, then sends the normalised address.
  if (auto broken = app_request::broken_form_rule(request.name, request.url)) {
    return {exit_refused, "", std::string(*broken) + "\n"};
  }
  const std::string url = app_request::normalise_form_address(request.url);
  // The form's pattern lets through addresses no parser takes (a port past
  // 65535, say); the builder would refuse them, and that is the input's
  // fault, not the build's.
  if (auto parsed = app_request::normalise_web_address(url); !parsed) {
    return {exit_refused, "", "Not a usable web address: " + parsed.error() + "\n"};
  }

  std::string icon = icon_argument(request.icon);
  std::string notice;
  // Held until the build is done, then removed.
  std::optional<site_icon::PictureFile> site_picture;
  if (request.icon_from_site) {
    auto found = site_icon::find_site_icon(url, fetch);
    if (found) {
      auto written = site_icon::PictureFile::write(found->png);
      if (written) {
        site_picture.emplace(std::move(*written));
        icon = site_picture->path().string();
      } else {
        found = Error{written.error()};
      }
    }
    if (!found) notice = "No usable icon found at " + url + ": " + found.error() + "; using the default icon\n";
  }

  auto created = creation::create_and_register(environment, {request.name, url, icon}, dirs);
  if (!created) {
    return {
        exit_build_failed, "",
        notice + "Create failed: " + created.error() + "\n" + std::string(app_request::create_failed_message) + "\n"};
  }
  Outcome outcome{exit_created, created->bundle.string() + "\n", notice};
  if (created->registration_failure) outcome.err += *created->registration_failure + "\n";
  return outcome;
}

}  // namespace vellmark::cli
