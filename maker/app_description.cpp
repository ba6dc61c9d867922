/*
 * Puts together the fixed description from which the shell runs the maker's window.
 * app_description takes the names first, then derives the page policy from them, and adds the
 * icons, the local picture and the single window. The resources are optional: without a resource
 * folder there are no icons and no local file, but the description is still returned.
 */
#include "app_description.hpp"

#include <vellmark/build_config.hpp>

#include "common/file_io.hpp"
#include "common/product_names.hpp"
#include "shell/page_api.hpp"
#include "shell/process_paths.hpp"

namespace vellmark::maker {

shell::ShellNames shell_names() {
  return {.scheme = names::scheme,
          .page_api = names::page_api,
          .main_window = names::main_window,
          .environment_prefix = names::environment_prefix};
}

std::string content_security_policy(const shell::ShellNames& schemes) {
  // In a content security policy * does not cover every scheme, so img-src has to list the local
  // file scheme and its origin as well.
  return std::string("default-src * 'unsafe-inline' 'unsafe-eval'; ") +
         "script-src * 'unsafe-inline' 'unsafe-eval'; " +                                                //
         "connect-src * 'unsafe-inline'; " +                                                             //
         "img-src * " + schemes.file_scheme() + ": " + schemes.file_origin() + "; " + "frame-src *; " +  //
         "style-src * 'unsafe-inline'";
}

std::vector<std::string> window_icons(const std::optional<std::filesystem::path>& resources) {
  std::vector<std::string> pngs;
  if (!resources) return pngs;
  for (int side : {16, 32, 48, 64, 128, 256}) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    // Our own icons, a few kilobytes each.
    auto png = read_file(*resources / "icons/hicolor" / size / "apps" / (std::string(build::app_id) + ".png"), 1 << 20);
    // A missing size leaves no gap, so a position in the result does not tell the size; the order
    // stays from small to large.
    if (png) pngs.push_back(std::move(*png));
  }
  return pngs;
}

shell::AppDescription app_description(shell::AssetStore assets) {
  shell::AppDescription description;
  description.names = shell_names();
  description.package_name = package_name;
  description.version = build::version;
  description.application_id = build::app_id;
  description.icon_pngs = window_icons(shell::resource_folder());
  description.assets = assets;
  description.content_security_policy = content_security_policy(description.names);
  description.page_bridge = shell::page_api();
  if (auto resources = shell::resource_folder()) description.local_files.push_back(*resources / "assets/app.png");

  shell::WindowDef main;
  main.label = names::main_window;
  main.url = "index.html";
  main.title = "Vellmark";
  main.inner_size = {470.0, 430.0};
  main.resizable = false;
  // A small static form: software drawing puts it on screen sooner.
  main.accelerated_compositing = false;
  description.windows.push_back(main);
  return description;
}

}  // namespace vellmark::maker
