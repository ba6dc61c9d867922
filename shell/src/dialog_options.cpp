/*
 * Reads a page's JSON options into a typed request, leaving defaults where a member is missing or
 * of the wrong type. Single members go through text_of and flag_of, which check the type before
 * converting, so a mismatch does not throw. File extensions become shell patterns on the way.
 */
#include "dialog_options.hpp"

#include <cctype>

namespace shell {

namespace {

std::string text_of(const nlohmann::json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_of(const nlohmann::json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

std::string any_case_pattern(const std::string& extension) {
  // Shell patterns are case-sensitive; "png" should also admit "PNG".
  std::string pattern = "*.";
  // "mp3" becomes "*.[mM][pP]3": a letter turns into a pair, and everything else is copied as it
  // is.
  for (char c : extension) {
    // The cast is needed because isalpha is undefined for negative values, which bytes outside
    // ASCII can be where char is signed.
    if (std::isalpha(static_cast<unsigned char>(c))) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      pattern += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

OpenDialogRequest read_dialog_options(const nlohmann::json& options) {
  OpenDialogRequest request;
  // Recurses once with an empty object, so the default title is still filled in.
  if (!options.is_object()) return read_dialog_options(nlohmann::json::object());
  request.directory = flag_of(options, "directory");
  request.multiple = flag_of(options, "multiple");
  request.title = text_of(options, "title");
  if (request.title.empty()) request.title = request.directory ? "Open Folder" : "Open File";
  request.default_path = text_of(options, "defaultPath");
  auto filters = options.find("filters");
  if (filters != options.end() && filters->is_array()) {
    for (const auto& filter : *filters) {
      if (!filter.is_object()) continue;
      FileFilter file_filter{text_of(filter, "name"), {}};
      auto extensions = filter.find("extensions");
      if (extensions != filter.end() && extensions->is_array()) {
        for (const auto& extension : *extensions) {
          if (extension.is_string()) file_filter.patterns.push_back(any_case_pattern(extension.get<std::string>()));
        }
      }
      // A filter without usable extensions is still kept, with an empty pattern list.
      request.filters.push_back(std::move(file_filter));
    }
  }
  return request;
}

}  // namespace shell
