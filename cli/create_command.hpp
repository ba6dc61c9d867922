#pragma once
// `vellmark create`: the form's Create without the form. Same rules, same
// texts, the address normalised as the page sends it, the same builder and
// launcher registration.
#include <optional>
#include <string>

#include "command_line.hpp"
#include "creation/builder/bundle_builder.hpp"
#include "creation/site_icon/site_icon.hpp"
#include "desktop/xdg_dirs.hpp"
#include "outcome.hpp"

namespace vellmark::cli {

// A relative icon path is taken from the working folder. For --icon site
// the page is read with `fetch`; when it offers no usable picture the app
// gets the maker's own, and standard error says so in one line.
Outcome run_create(const CreateApp& request, const builder::BuildEnvironment& environment,
                   const std::optional<desktop::XdgDirs>& dirs, const site_icon::Fetch& fetch);

}  // namespace vellmark::cli
