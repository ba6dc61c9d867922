#include "app_commands.hpp"

#include <vector>

#include "cli/made_apps/app_listing.hpp"
#include "cli/made_apps/app_removal.hpp"
#include "cli/made_apps/app_report.hpp"
#include "cli/made_apps/app_running.hpp"
#include "cli/made_apps/runtime_update.hpp"

namespace vellmark::cli {

namespace {

using made_apps::AppState;
using made_apps::MadeApp;

struct Picked {
  std::vector<MadeApp> apps;
  std::optional<Outcome> refusal;
};

// An app by its name, its desktop id or its bundle's identifier. A name two
// apps share is refused with both shown, so the user can give an id.
Picked pick_app(std::vector<MadeApp> apps, const std::string& wanted) {
  std::vector<MadeApp> matches;
  for (MadeApp& app : apps) {
    if (app.name == wanted || app.id == wanted || app.bundle_id == wanted) matches.push_back(std::move(app));
  }
  if (matches.empty()) return {{}, Outcome{exit_refused, "", "No app made with Vellmark is called " + wanted + "\n"}};
  if (matches.size() > 1) {
    std::string err = wanted + " names " + std::to_string(matches.size()) + " apps; give the ID of one:\n";
    for (const MadeApp& app : matches) err += "  " + app.id + "  " + app.bundle.string() + "\n";
    return {{}, Outcome{exit_refused, "", err}};
  }
  return {std::move(matches), std::nullopt};
}

std::string removal_question(const std::vector<MadeApp>& apps, bool keep_data) {
  std::string question = "Remove ";
  for (std::size_t i = 0; i < apps.size(); ++i) {
    if (i > 0) question += i + 1 == apps.size() ? " and " : ", ";
    question += apps[i].name + " (" + apps[i].address + ")";
  }
  question += keep_data ? "? Launcher entries and icons are deleted, bundles go to the trash, site data stays."
                        : "? Launcher entries, icons and site data (sign-ins included) are deleted, bundles go to "
                          "the trash.";
  return question;
}

}  // namespace

Outcome run_list(const ListApps& request, const desktop::XdgDirs& dirs, const ThisVellmark& self) {
  const auto apps = made_apps::find_made_apps(dirs, self.runtime);
  return {exit_done, request.json ? made_apps::render_json(apps) : made_apps::render_table(apps, self.version), ""};
}

Outcome run_remove(const RemoveApps& request, const desktop::XdgDirs& dirs, const ThisVellmark& self,
                   const Confirm& confirm) {
  std::vector<MadeApp> apps = made_apps::find_made_apps(dirs, self.runtime);
  if (request.app) {
    Picked picked = pick_app(std::move(apps), *request.app);
    if (picked.refusal) return *picked.refusal;
    apps = std::move(picked.apps);
  } else {
    std::erase_if(apps, [](const MadeApp& app) { return app.state != AppState::missing; });
    if (apps.empty()) return {exit_done, "No app has lost its bundle.\n", ""};
  }

  // Refused before the question: there is no point asking.
  std::vector<made_apps::AppHold> holds;
  for (const MadeApp& app : apps) {
    auto hold = made_apps::hold_stopped_app(app, dirs);
    if (!hold) return {exit_failed, "", hold.error() + "\n"};
    holds.push_back(std::move(*hold));
  }
  if (confirm && !confirm(removal_question(apps, request.keep_data))) {
    return {exit_failed, "", "Nothing removed.\n"};
  }

  Outcome outcome{exit_done, "", ""};
  for (const MadeApp& app : apps) {
    auto removed = made_apps::remove_made_app(app, dirs, request.keep_data);
    if (!removed) {
      outcome.err += app.name + ": " + removed.error() + "\n";
      outcome.status = exit_failed;
      continue;
    }
    for (const std::string& line : removed->done) outcome.out += app.name + ": " + line + "\n";
    for (const std::string& line : removed->notes) outcome.err += app.name + ": " + line + "\n";
  }
  return outcome;
}

Outcome run_update(const UpdateApps& request, const desktop::XdgDirs& dirs, const ThisVellmark& self) {
  if (self.runtime.empty()) return {exit_failed, "", "Cannot read this Vellmark's runtime\n"};
  std::vector<MadeApp> apps = made_apps::find_made_apps(dirs, self.runtime);
  if (request.app) {
    Picked picked = pick_app(std::move(apps), *request.app);
    if (picked.refusal) return *picked.refusal;
    apps = std::move(picked.apps);
    if (apps.front().state == AppState::missing) {
      return {exit_failed, "", apps.front().name + ": its bundle " + apps.front().bundle.string() + " is missing\n"};
    }
  }

  Outcome outcome{exit_done, "", ""};
  bool changed = false;
  for (const MadeApp& app : apps) {
    if (app.runtime_current) continue;
    if (app.state == AppState::missing) {
      outcome.err += app.name + ": skipped, its bundle " + app.bundle.string() + " is missing\n";
      continue;
    }
    if (!made_apps::bundle_holds_app(app)) {
      outcome.err += app.name + ": skipped, " + app.bundle.string() + " holds another app now\n";
      continue;
    }
    auto hold = made_apps::hold_stopped_app(app, dirs);
    if (!hold) {
      outcome.err += hold.error() + "\n";
      outcome.status = exit_failed;
      continue;
    }
    if (auto replaced = made_apps::replace_runtime(app.bundle, self.runtime); !replaced) {
      outcome.err += app.name + ": " + replaced.error() + "\n";
      outcome.status = exit_failed;
      continue;
    }
    changed = true;
    outcome.out += app.name + ": runtime " + app.runtime_version.value_or("unknown") + " -> " + self.version + " (" +
                   app.bundle.string() + ")\n";
  }
  if (!changed && outcome.status == exit_done) {
    outcome.out += (request.app ? apps.front().name + " already has" : std::string("Every app already has")) +
                   " this Vellmark's runtime (" + self.version + ")\n";
  }
  return outcome;
}

}  // namespace vellmark::cli
