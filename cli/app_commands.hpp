#pragma once
// `vellmark list`, `remove`, `update`, `settings`, `set` and `open`: the apps made on this account, seen
// and looked after from a terminal or a script.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.hpp"
#include "desktop/xdg_dirs.hpp"
#include "outcome.hpp"

namespace vellmark::cli {

// This Vellmark: its runtime executable's bytes (empty when unreadable) and
// its version.
struct ThisVellmark {
  std::string runtime;
  std::string version;
};

// Asks the question on the terminal and answers whether the user agreed;
// nothing for a run without a terminal, which is not asked.
using Confirm = std::function<bool(const std::string& question)>;

Outcome run_list(const ListApps& request, const desktop::XdgDirs& dirs, const ThisVellmark& self);
Outcome run_remove(const RemoveApps& request, const desktop::XdgDirs& dirs, const ThisVellmark& self,
                   const Confirm& confirm, const std::optional<std::filesystem::path>& autostart);
Outcome run_update(const UpdateApps& request, const desktop::XdgDirs& dirs, const ThisVellmark& self);
// `autostart`: the session's autostart folder, when there is one.
Outcome run_settings(const ShowSettings& request, const desktop::XdgDirs& dirs, const ThisVellmark& self);
Outcome run_set(const ChangeSetting& request, const desktop::XdgDirs& dirs, const ThisVellmark& self,
                const std::optional<std::filesystem::path>& autostart);

// Starts the app's runtime, handing it the address once it is checked.
Outcome run_open(const OpenApp& request, const desktop::XdgDirs& dirs, const ThisVellmark& self);

}  // namespace vellmark::cli
