#pragma once
// The open dialog a page asks for, read from its options object: what the
// backend needs to show it, nothing of the page's JSON beyond this point.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;  // shell patterns, such as "*.[pP][nN][gG]"
};

struct OpenDialogRequest {
  bool directory = false;
  bool multiple = false;
  std::string title;  // the page's, or "Open File" / "Open Folder"
  std::string default_path;
  std::vector<FileFilter> filters;
};

// Members of the wrong type count as absent.
OpenDialogRequest read_dialog_options(const nlohmann::json& options);

// "*.png" for "png", matching any case: "*.[pP][nN][gG]".
std::string any_case_pattern(const std::string& extension);

}  // namespace shell
