/*
 * Builds the table that joins each command name to its argument keys, its body and the place it
 * runs. A build waits its turn in the builds lane, the preview runs on the main thread, and the
 * update and link commands run on threads of their own. Each body reads its arguments by position,
 * so the indices must follow the order of the keys; dispatch has checked that they are there by
 * then.
 */
#include "commands.hpp"

#include "common/error_line.hpp"
#include "creation/app_creation.hpp"
#include "maker/updates/link_commands.hpp"
#include "maker/updates/update_check.hpp"
#include "preview.hpp"
#include "settings.hpp"
#include "shell/process_paths.hpp"

namespace vellmark::maker {

CommandTable maker_commands(const shell::LinkOpener& opener) {
  CommandTable table;
  table["create_app"] = {{"name", "url", "icon"},
                         nullptr,
                         [](const Args& args) -> Answer {
                           auto environment = creation::real_build_environment(shell::resource_folder());
                           // The paths the build writes, for the maker's own settings.
                           environment.records = {&app_folder_path(), &icons_folder_path()};
                           auto created = creation::create_and_register(environment, {args[0], args[1], args[2]},
                                                                        desktop::xdg_dirs_from_environment());
                           // The form shows its fixed message; what failed goes here.
                           if (!created) vellmark::say_line({"Create failed: ", created.error()});
                           // A failed registration is only logged; the page still gets true.
                           if (created && created->registration_failure) {
                             vellmark::say_line({*created->registration_failure});
                           }
                           // A failed build resolves the call with false instead of rejecting it,
                           // unlike the preview below.
                           return nlohmann::json(static_cast<bool>(created));
                         },
                         Lane::builds};
  table["open_preview_window"] = {{"name", "url"}, [](shell::Window& caller, const Args& args) -> Answer {
                                    auto answer = open_preview_window(caller.app(), args[0], args[1]);
                                    if (!answer) {
                                      vellmark::say_line({"Failed to open preview window: ", answer.error()});
                                      // Returning an Error rejects the page's call with this text.
                                      return Error{answer.error()};
                                    }
                                    return nlohmann::json(*answer);
                                  }};
  table["check_for_updates"] = {{}, nullptr, [](const Args&) -> Answer {
                                  // update_url() is handed over as the setting itself, the same
                                  // one download_update receives.
                                  auto newer =
                                      updates::check_for_updates(updates::default_update_check(), update_url());
                                  if (!newer) return Error{"Could not check for updates: " + newer.error()};
                                  return nlohmann::json(*newer);
                                }};
  // `opener` is held by reference, here and in open_web_link, so it must outlive the table and the
  // jobs started from it.
  table["download_update"] = {{}, nullptr, [&opener](const Args&) -> Answer {
                                updates::download_update(opener, update_url());
                                return nlohmann::json(nullptr);
                              }};
  table["open_web_link"] = {{"url"}, nullptr, [&opener](const Args& args) -> Answer {
                              updates::open_web_link(opener, args[0]);
                              return nlohmann::json(nullptr);
                            }};
  return table;
}

}  // namespace vellmark::maker
