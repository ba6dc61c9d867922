#pragma once
// `open_web_link` and `download_update`: hand an address to the default
// handler; a failure becomes one line on the error stream, never an answer.
#include <iostream>
#include <string>

#include "common/guarded_text.hpp"
#include "shell/open_address.hpp"

namespace vellmark::updates {

void open_web_link(const shell::LinkOpener& opener, const std::string& url, std::ostream& err = std::cerr);

// Opens the address of the last usable update manifest; the lock is let go
// before the opener runs.
void download_update(const shell::LinkOpener& opener, GuardedText& update_url, std::ostream& err = std::cerr);

}  // namespace vellmark::updates
