/*
 * Turns the settings kept in the app's data folder into what the shell starts with, and takes
 * changes back the other way. The settings that read_app_settings loads feed session_conduct,
 * settings_fields and page_choices. keep_background_on and change_from_window instead read the
 * folder again before they write, so that they build on changes made since the start.
 */
#include "settings_choices.hpp"

#include "app_settings/settings_file.hpp"
#include "common/error_line.hpp"
#include "common/file_io.hpp"

namespace vellmark::runtime {

namespace fs = std::filesystem;
using app_settings::Appearance;
using app_settings::ProxyKind;

namespace {

// A copy that cannot be read, or is itself a link, is reported and gives an empty text, so the
// start goes on without it.
std::string user_copy(const fs::path& data_folder, std::string_view name) {
  const auto text = read_file(data_folder / name, app_settings::largest_user_file, FinalLink::refuse);
  if (text) return *text;
  vellmark::say_line({"Settings in ", data_folder.string(), ": ", name, " is not read: ", text.error()});
  return "";
}

}  // namespace

app_settings::AppSettings read_app_settings(const fs::path& data_folder) {
  app_settings::KeptSettings kept = app_settings::read_settings_file(data_folder);
  if (!kept.problem.empty()) vellmark::say_line({"Settings in ", data_folder.string(), ": ", kept.problem});
  return std::move(kept.settings);
}

shell::SessionConduct session_conduct(const app_settings::AppSettings& settings, bool at_login) {
  shell::SessionConduct conduct;
  conduct.runs_in_background = settings.background;
  // Both are needed: with the background setting off, a start at login still shows the window.
  conduct.starts_hidden = settings.background && at_login;
  return conduct;
}

Status keep_background_on(const fs::path& data_folder) {
  const app_settings::KeptSettings kept = app_settings::read_settings_file(data_folder);
  // A file that could not be read stays as it is; a damaged one that was set
  // aside leaves the defaults, which the choice joins.
  std::error_code error;
  // symlink_status does not follow links, so a dangling link still counts as a file in place. With
  // the error code it does not throw; if the look-up itself fails, the type is not not_found and
  // the problem is returned below.
  const auto left = fs::symlink_status(data_folder / app_settings::settings_file_name, error).type();
  if (!kept.problem.empty() && left != fs::file_type::not_found) return Error{kept.problem};
  app_settings::AppSettings settings = kept.settings;
  settings.background = true;
  return app_settings::write_settings_file(data_folder, settings);
}

std::vector<shell::SettingsField> settings_fields(const app_settings::AppSettings& settings) {
  using Kind = shell::SettingsField::Kind;
  // The key both names the field and picks its present value, so it has to be one that
  // setting_text knows.
  auto field = [&](std::string_view key, const char* label, Kind kind) {
    shell::SettingsField made;
    made.key = key;
    made.label = label;
    made.kind = kind;
    made.value = app_settings::setting_text(settings, key);
    return made;
  };
  shell::SettingsField appearance = field("appearance", "_Appearance", Kind::Choice);
  appearance.choices = {{"system", "As the desktop"}, {"light", "Light"}, {"dark", "Dark"}};
  return {field("background", "Keep running in the _background", Kind::Switch),
          field("start-at-login", "Start at _login", Kind::Switch),
          field("user-agent", "_User agent (default: the engine's)", Kind::Text),
          field("style-sheet", "_Style sheet file", Kind::File),
          field("script", "S_cript file", Kind::File),
          field("proxy", "_Proxy (system, none or an address)", Kind::Text),
          appearance};
}

Result<std::string> change_from_window(const app_settings::SettingsPlace& place, const std::string& app_name,
                                       const std::string& key, const std::string& value) {
  const app_settings::ReadSettings kept = app_settings::read_settings(place.data);
  auto changed = app_settings::asked_setting(kept.settings, key, value);
  // A refused value ends here, before keep_setting has run, so the kept settings stay as they
  // were.
  if (!changed) return Error{changed.error()};
  if (const Status done = app_settings::keep_setting(place, *changed, key); !done) return Error{done.error()};
  // The key is matched as text, so it has to stay spelt as in settings_fields.
  if (key == "start-at-login")
    return std::string(changed->start_at_login ? "Starts with your session from now on."
                                               : "No longer starts with your session.");
  return "Applies at the next start of " + app_name + ".";
}

shell::PageChoices page_choices(const fs::path& data_folder, const app_settings::AppSettings& settings) {
  shell::PageChoices choices;
  choices.user_agent = settings.user_agent;
  // The setting only tells whether a style sheet was chosen; the text comes from the copy in the
  // data folder, and the chosen file is not opened here.
  if (!settings.style_sheet.empty()) choices.style_sheet = user_copy(data_folder, app_settings::style_sheet_copy);
  if (!settings.script.empty()) choices.script = user_copy(data_folder, app_settings::script_copy);
  switch (settings.proxy.kind) {
    case ProxyKind::system: choices.proxy = shell::PageChoices::Proxy::System; break;
    case ProxyKind::none: choices.proxy = shell::PageChoices::Proxy::None; break;
    case ProxyKind::address:
      choices.proxy = shell::PageChoices::Proxy::Address;
      // Only this kind passes an address on; for the other two proxy_address keeps its default.
      choices.proxy_address = settings.proxy.address;
      break;
  }
  switch (settings.appearance) {
    case Appearance::system: choices.appearance = shell::Appearance::System; break;
    case Appearance::light: choices.appearance = shell::Appearance::Light; break;
    case Appearance::dark: choices.appearance = shell::Appearance::Dark; break;
  }
  return choices;
}

}  // namespace vellmark::runtime
