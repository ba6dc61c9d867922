/*
 * Carries out the parsed requests about apps already made, and returns an Outcome with an exit
 * status, the output text and the error text. A request that names an app goes through find_apps,
 * which lists the made apps and passes them to pick_app; a refusal from there is returned as it
 * stands. Removal and update take a hold on each app before they touch it and keep it while they
 * work. Settings come from the app's site data folder rather than its bundle, and opening checks
 * the address before it looks for the app. Nothing is kept between calls.
 */
#include "app_commands.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "app_settings/app_settings.hpp"
#include "app_settings/setting_change.hpp"
#include "cli/made_apps/app_listing.hpp"
#include "cli/made_apps/app_removal.hpp"
#include "cli/made_apps/app_report.hpp"
#include "cli/made_apps/app_running.hpp"
#include "cli/made_apps/runtime_update.hpp"
#include "common/child_process.hpp"
#include "common/file_io.hpp"
#include "common/handed_address_check.hpp"
#include "common/key_file.hpp"
#include "desktop/autostart.hpp"

namespace vellmark::cli {

namespace {

using made_apps::AppState;
using made_apps::MadeApp;

// Entry texts are outside input: on a terminal, a control character could
// redraw the line or the question around it.
std::string shown(std::string_view text) { return made_apps::printable(text); }

// Test `refusal` first: when it is set, `apps` is empty. Without a refusal, a lookup by name holds
// exactly one app, so callers may use front(); a lookup without a name may hold none.
struct Picked {
  std::vector<MadeApp> apps;
  std::optional<Outcome> refusal;
};

// An app by its name, its desktop id or its bundle's identifier. A name two
// apps share is refused with both shown, so the user can give an id.
Picked pick_app(std::vector<MadeApp> apps, const std::string& wanted) {
  std::vector<MadeApp> matches;
  for (MadeApp& app : apps) {
    // One test per app, so an app whose name equals its own ID counts once. An ID has no
    // precedence over a name: if one app is named "mail" and another has the ID "mail", asking for
    // "mail" finds two and is refused.
    if (app.name == wanted || app.id == wanted || app.bundle_id == wanted) matches.push_back(std::move(app));
  }
  if (matches.empty()) {
    return {{}, Outcome{exit_refused, "", "No app made with Vellmark is called " + shown(wanted) + "\n"}};
  }
  if (matches.size() > 1) {
    std::string err = shown(wanted) + " names " + std::to_string(matches.size()) + " apps; give the ID of one:\n";
    for (const MadeApp& app : matches) err += "  " + app.id + "  " + shown(app.bundle.string()) + "\n";
    return {{}, Outcome{exit_refused, "", err}};
  }
  return {std::move(matches), std::nullopt};
}

// Every app, or the one `wanted` names; a refusal when the list cannot be
// read or the name fits no app or several.
Picked find_apps(const desktop::XdgDirs& dirs, const ThisVellmark& self, const std::optional<std::string>& wanted) {
  auto found = made_apps::find_made_apps(dirs, self.runtime);
  // A list that cannot be read is a failure, while a name that fits no app is a refusal, so a
  // script can tell them apart by exit status.
  if (!found) return {{}, Outcome{exit_failed, "", found.error() + "\n"}};
  if (!wanted) return {std::move(*found), std::nullopt};
  return pick_app(std::move(*found), *wanted);
}

std::string removal_question(const std::vector<MadeApp>& apps, bool keep_data) {
  std::string question = "Remove ";
  for (std::size_t i = 0; i < apps.size(); ++i) {
    // The last app is joined with "and", the ones before it with commas: three apps read "A (...),
    // B (...) and C (...)", and a single app gets no joiner.
    if (i > 0) question += i + 1 == apps.size() ? " and " : ", ";
    question += shown(apps[i].name) + " (" + shown(apps[i].address) + ")";
  }
  question += keep_data ? "? Launcher entries and icons are deleted, bundles go to the trash, site data stays."
                        : "? Launcher entries, icons and site data (sign-ins included) are deleted, bundles go to "
                          "the trash.";
  return question;
}

namespace fs = std::filesystem;
using app_settings::AppSettings;

}  // namespace

Outcome run_list(const ListApps& request, const desktop::XdgDirs& dirs, const ThisVellmark& self) {
  const auto apps = made_apps::find_made_apps(dirs, self.runtime);
  if (!apps) return {exit_failed, "", apps.error() + "\n"};
  return {exit_done, request.json ? made_apps::render_json(*apps) : made_apps::render_table(*apps, self.version), ""};
}

Outcome run_remove(const RemoveApps& request, const desktop::XdgDirs& dirs, const ThisVellmark& self,
                   const Confirm& confirm, const std::optional<fs::path>& autostart) {
  Picked picked = find_apps(dirs, self, request.app);
  if (picked.refusal) return *picked.refusal;
  std::vector<MadeApp> apps = std::move(picked.apps);
  if (!request.app) {
    // The parser leaves the name out only for --missing, so this filter is what keeps a nameless
    // removal from taking apps whose bundles are still there.
    std::erase_if(apps, [](const MadeApp& app) { return app.state != AppState::missing; });
    if (apps.empty()) return {exit_done, "No app has lost its bundle.\n", ""};
  }

  // All or nothing: the first app that cannot be held ends the attempt, and the holds gathered so
  // far are dropped with the vector. No app is removed unless the whole set is held.
  auto hold_all = [&]() -> Result<std::vector<made_apps::AppHold>> {
    std::vector<made_apps::AppHold> holds;
    for (const MadeApp& app : apps) {
      auto hold = made_apps::hold_stopped_app(app, dirs, made_apps::LockFile::make);
      if (!hold) return Error{shown(hold.error())};
      holds.push_back(std::move(*hold));
    }
    return holds;
  };
  // Refused before the question, as there is no point asking; and again
  // after it, as the app may have been started while the question waited.
  if (auto holds = hold_all(); !holds) return {exit_failed, "", holds.error() + "\n"};
  // The first holds ended with the `if` above, so nothing is held while the question waits. An
  // empty `confirm` skips the question; request.yes is not looked at here, so the caller has to
  // turn it into an empty function.
  if (confirm && !confirm(removal_question(apps, request.keep_data))) {
    return {exit_failed, "", "Nothing removed.\n"};
  }
  // These holds must live until the function returns, as they cover the whole removal loop below.
  auto holds = hold_all();
  if (!holds) return {exit_failed, "", holds.error() + "\n"};

  Outcome outcome{exit_done, "", ""};
  // One app's failure does not stop the rest. The steps that did succeed are still reported for
  // it, and the exit status stays failed even if later apps go well.
  for (const MadeApp& app : apps) {
    const auto removed = made_apps::remove_made_app(app, dirs, request.keep_data, autostart);
    const std::string name = shown(app.name);
    for (const std::string& line : removed.done) outcome.out += name + ": " + shown(line) + "\n";
    for (const std::string& line : removed.notes) outcome.err += name + ": " + shown(line) + "\n";
    if (!removed.completed) {
      outcome.err += name + ": " + shown(removed.completed.error()) + "\n";
      outcome.status = exit_failed;
    }
  }
  return outcome;
}

Outcome run_update(const UpdateApps& request, const desktop::XdgDirs& dirs, const ThisVellmark& self) {
  // An empty runtime means it could not be read; going on would hand replace_runtime no bytes to
  // put into the bundles.
  if (self.runtime.empty()) return {exit_failed, "", "Cannot read this Vellmark's runtime\n"};
  Picked picked = find_apps(dirs, self, request.app);
  if (picked.refusal) return *picked.refusal;
  const std::vector<MadeApp> apps = std::move(picked.apps);

  Outcome outcome{exit_done, "", ""};
  bool changed = false;
  // A skip is tracked apart from a failure: it changes the exit status only when one app was
  // named, whereas a failed hold or replacement changes it in both cases.
  bool skipped = false;
  for (const MadeApp& app : apps) {
    const std::string name = shown(app.name);
    const std::string bundle = shown(app.bundle.string());
    if (app.state == AppState::missing) {
      outcome.err += name + ": skipped, its bundle " + bundle + " is missing\n";
      skipped = true;
      continue;
    }
    // An app that is already current counts as neither changed nor skipped, which is what lets the
    // closing line say that nothing needed doing.
    if (app.runtime_current) continue;
    if (auto replaceable = made_apps::runtime_replaceable(app); !replaceable) {
      outcome.err += name + ": skipped, " + shown(replaceable.error()) + "\n";
      skipped = true;
      continue;
    }
    // The bundle is found by its path, and another app may have taken that path since; its runtime
    // must not be overwritten on behalf of this one.
    if (!made_apps::bundle_holds_app(app)) {
      outcome.err += name + ": skipped, " + bundle + " holds another app now\n";
      skipped = true;
      continue;
    }
    // Held until the end of this turn of the loop, so across the replacement. Apps are held one at
    // a time here, so one that cannot be held does not keep the others from being updated.
    auto hold = made_apps::hold_stopped_app(app, dirs, made_apps::LockFile::use_existing);
    if (!hold) {
      outcome.err += shown(hold.error()) + "\n";
      outcome.status = exit_failed;
      continue;
    }
    if (auto replaced = made_apps::replace_runtime(app.bundle, self.runtime); !replaced) {
      outcome.err += name + ": " + shown(replaced.error()) + "\n";
      outcome.status = exit_failed;
      continue;
    }
    changed = true;
    outcome.out +=
        name + ": runtime " + app.runtime_version.value_or("unknown") + " -> " + self.version + " (" + bundle + ")\n";
  }
  // A named app that could not be updated is a failure; with every app,
  // the lines above say which were skipped.
  if (request.app && skipped) outcome.status = exit_failed;
  // Only a run over every app can get here with an empty list, as an unknown name was refused
  // earlier. The closing line below is left out once an app was changed, skipped or failed: with
  // one app updated and one current, only the update is reported.
  if (apps.empty()) {
    outcome.out += "No apps made with Vellmark on this account.\n";
  } else if (!changed && !skipped && outcome.status == exit_done) {
    outcome.out += (request.app ? shown(apps.front().name) + " already has" : std::string("Every app already has")) +
                   " this Vellmark's runtime (" + self.version + ")\n";
  }
  return outcome;
}

Outcome run_settings(const ShowSettings& request, const desktop::XdgDirs& dirs, const ThisVellmark& self) {
  Picked picked = find_apps(dirs, self, request.app);
  if (picked.refusal) return *picked.refusal;
  const MadeApp& app = picked.apps.front();
  const fs::path data = desktop::site_data_folders(dirs, app.bundle_id).data;
  const app_settings::ReadSettings kept = app_settings::read_settings(data);
  // A problem while reading is passed on as a warning; the status stays done and the settings that
  // were returned are still shown.
  Outcome outcome{exit_done, "", kept.problem.empty() ? "" : shown(app.name) + ": " + shown(kept.problem) + "\n"};
  if (request.json) {
    outcome.out = app_settings::settings_json(kept.settings) + "\n";
    return outcome;
  }
  for (std::string_view key : app_settings::setting_keys) {
    // Pads the key to a column of 16: "start-at-login" has 14 characters and gets two spaces. A
    // key must not be longer than 16, as the subtraction is unsigned and would wrap to a huge
    // count.
    outcome.out += std::string(key) + std::string(16 - key.size(), ' ') +
                   shown(app_settings::setting_text(kept.settings, key)) + "\n";
  }
  return outcome;
}

Outcome run_set(const ChangeSetting& request, const desktop::XdgDirs& dirs, const ThisVellmark& self,
                const std::optional<fs::path>& autostart) {
  Picked picked = find_apps(dirs, self, request.app);
  if (picked.refusal) return *picked.refusal;
  const MadeApp& app = picked.apps.front();
  const std::string name = shown(app.name);
  const fs::path data = desktop::site_data_folders(dirs, app.bundle_id).data;
  const app_settings::ReadSettings kept = app_settings::read_settings(data);
  Outcome outcome{exit_done, "", kept.problem.empty() ? "" : name + ": " + shown(kept.problem) + "\n"};
  const app_settings::SettingsPlace place{data, autostart, app.bundle, app.bundle_id, app.name, app.address};
  // Works out the new settings without storing them. A key or value that is not accepted is the
  // input's fault and is refused; trouble while storing, below, is a failure. Both messages keep
  // the warning from reading in front.
  const auto changed = app_settings::asked_setting(kept.settings, request.key, request.value);
  if (!changed) return {exit_refused, "", outcome.err + name + ": " + shown(changed.error()) + "\n"};
  if (const Status done = app_settings::keep_setting(place, *changed, request.key); !done) {
    return {exit_failed, "", outcome.err + name + ": " + shown(done.error()) + "\n"};
  }
  // Shows the value as the settings now hold it, not as it was typed.
  outcome.out = name + ": " + request.key + " " + shown(app_settings::setting_text(*changed, request.key));
  // A running app reads its settings when it starts; the session's start at
  // login is the desktop's, already changed.
  if (request.key != "start-at-login" && app_runs(app, dirs)) outcome.out += " (applies at its next start)";
  outcome.out += "\n";
  return outcome;
}

Outcome run_open(const OpenApp& request, const desktop::XdgDirs& dirs, const ThisVellmark& self) {
  // Checked before anything starts: the app would only refuse it later,
  // where nobody sees it.
  if (request.address) {
    if (const Status checked = check_handed_address(address_parts(*request.address)); !checked) {
      return {exit_failed, "", "Not opened: " + shown(*request.address) + ": " + checked.error() + "\n"};
    }
  }
  Picked picked = find_apps(dirs, self, request.app);
  if (picked.refusal) return *picked.refusal;
  const MadeApp& app = picked.apps.front();
  const std::string name = shown(app.name);
  // Only the bundle's own runtime, reached without links, is started.
  if (!made_apps::bundle_holds_app(app)) {
    return {exit_failed, "", name + ": " + shown(app.bundle.string()) + " no longer holds the app\n"};
  }
  std::vector<std::string> arguments;
  // The "--" ends the options, so the address is handed over as an operand whatever it starts
  // with. Without an address the runtime gets no arguments.
  if (request.address) arguments = {"--", *request.address};
  if (const Status started = start_detached(made_apps::runtime_path(app.bundle), arguments); !started) {
    return {
        exit_failed, "",
        name + ": cannot start " + shown(made_apps::runtime_path(app.bundle).string()) + ": " + started.error() + "\n"};
  }
  return {exit_done, "", ""};
}

}  // namespace vellmark::cli
