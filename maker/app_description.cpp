#include "app_description.hpp"

#include <vellmark/build_config.hpp>

#include "shell/page_api.hpp"
#include "shell/process_paths.hpp"

namespace vellmark::maker {

std::string content_security_policy() {
  return std::string("default-src * 'unsafe-inline' 'unsafe-eval'; ") +
         "script-src * 'unsafe-inline' 'unsafe-eval'; " +  //
         "connect-src * 'unsafe-inline'; " +               //
         "img-src * " + shell::local_file_scheme + ": " + shell::local_file_origin + "; " +
         "frame-src *; " +  //
         "style-src * 'unsafe-inline'";
}

shell::AppDescription app_description(shell::AssetStore assets) {
  shell::AppDescription description;
  description.package_name = package_name;
  description.version = build::version;
  description.assets = assets;
  description.content_security_policy = content_security_policy();
  description.page_bridge = shell::page_api();
  if (auto resources = shell::resource_folder()) description.local_files.push_back(*resources / "assets/app.png");

  shell::WindowDef main;
  main.label = "main";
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
