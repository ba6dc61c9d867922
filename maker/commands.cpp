#include "commands.hpp"

#include <iostream>

#include "preview.hpp"

namespace vellmark::maker {

CommandTable maker_commands() {
  CommandTable table;
  table["open_preview_window"] = {{"name", "url"}, [](shell::Window& caller, const std::vector<std::string>& args) {
                                    auto answer = open_preview_window(caller.app(), args[0], args[1]);
                                    if (!answer) {
                                      std::cerr << "Failed to open preview window: " << answer.error() << std::endl;
                                      return nlohmann::json(nullptr);
                                    }
                                    return nlohmann::json(*answer);
                                  }};
  return table;
}

}  // namespace vellmark::maker
