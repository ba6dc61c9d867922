/*
 * Collects what a build needs from this machine, then runs a build and registers its bundle with
 * the desktop. The steps have different weight: a failed build ends the call with its error, while
 * a failed registration is only noted beside the finished bundle.
 */
#include "app_creation.hpp"

#include <vellmark/build_config.hpp>

#include "creation/builder/home_folder.hpp"
#include "creation/builder/maker_resources.hpp"
#include "desktop/launcher.hpp"

namespace vellmark::creation {

builder::BuildEnvironment real_build_environment(const std::optional<std::filesystem::path>& resource_folder) {
  builder::BuildEnvironment environment;
  environment.home = builder::real_home_folder();
  environment.resource_folder = resource_folder;
  environment.sips = builder::resolve_tool(resource_folder, build::sips_path);
  environment.iconutil = builder::resolve_tool(resource_folder, build::iconutil_path);
  environment.address_placeholder = build::website_url;
  return environment;
}

Result<CreatedApp> create_and_register(const builder::BuildEnvironment& environment,
                                       const builder::BuildRequest& request,
                                       const std::optional<desktop::XdgDirs>& dirs) {
  auto bundle = builder::build_bundle(environment, request);
  // Returning here keeps a launcher from being registered for a bundle that was not built.
  if (!bundle) return Error{bundle.error()};
  CreatedApp created;
  created.bundle = *bundle;
  // Without dirs, the failure text ends in "the home folder is unknown" and the bundle is still
  // returned.
  const Status registered = dirs ? desktop::register_bundle(*dirs, created.bundle, request.name, request.url)
                                 : Status(Error{"the home folder is unknown"});
  if (!registered) created.registration_failure = "Failed to register the app with the desktop: " + registered.error();
  return created;
}

}  // namespace vellmark::creation
