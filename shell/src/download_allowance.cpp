/*
 * Remembers per origin whether the one free unasked download and the one question are used up.
 */
#include "download_allowance.hpp"

namespace shell {

DownloadStart DownloadAllowance::start(const std::string& origin, bool user_started,
                                       std::optional<PermissionAnswer> kept) {
  // Returns before touching sites_, so downloads the user starts do not use up the free one.
  if (user_started) return DownloadStart::save;
  Site& site = sites_[origin];
  if (!site.unasked_seen) {
    site.unasked_seen = true;
    return DownloadStart::save;
  }
  if (kept) return *kept == PermissionAnswer::Allow ? DownloadStart::save : DownloadStart::refuse;
  if (site.asked) return DownloadStart::refuse;
  site.asked = true;
  return DownloadStart::ask;
}

}  // namespace shell
