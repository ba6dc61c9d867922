#include "maker/updates/link_commands.hpp"

#include <mutex>

namespace vellmark::updates {

void open_web_link(const shell::LinkOpener& opener, const std::string& url, std::ostream& err) {
  if (shell::Status status = opener.open(url); !status) {
    err << "Failed to open URL: " << status.error() << '\n' << std::flush;
  }
}

void download_update(const shell::LinkOpener& opener, std::ostream& err, maker::GuardedText& update_url) {
  std::string address;
  {
    std::lock_guard lock(update_url.mutex);
    address = update_url.text;
  }
  if (shell::Status status = opener.open(address); !status) {
    err << "Failed to open update URL: " << status.error() << '\n' << std::flush;
  }
}

}  // namespace vellmark::updates
