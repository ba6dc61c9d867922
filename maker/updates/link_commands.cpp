/*
 * Passes an address to the opener and turns a failure into one flushed line that names the
 * command, since callers get no result.
 */
#include "maker/updates/link_commands.hpp"

#include <mutex>

namespace vellmark::updates {

void open_web_link(const shell::LinkOpener& opener, const std::string& url, std::ostream& err) {
  if (Status status = opener.open(url); !status) {
    err << "Failed to open URL: " << status.error() << '\n' << std::flush;
  }
}

void download_update(const shell::LinkOpener& opener, GuardedText& update_url, std::ostream& err) {
  std::string address;
  {
    // Copied under the lock, because the text may change once it is released.
    std::lock_guard lock(update_url.mutex);
    address = update_url.text;
  }
  if (Status status = opener.open(address); !status) {
    err << "Failed to open update URL: " << status.error() << '\n' << std::flush;
  }
}

}  // namespace vellmark::updates
