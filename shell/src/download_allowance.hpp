#pragma once
// Downloads a site starts without the user: a page may offer one file on
// its own (a "your download starts shortly" page), but a script that clicks
// download links by itself would fill the Downloads folder. After a site's
// first download that the user did not start, further ones wait for the
// user's answer to "download several files", asked once in the window and
// kept with the site's other answers.
#include <map>
#include <optional>
#include <string>

#include "site_permissions.hpp"

namespace shell {

enum class DownloadStart {
  save,
  ask,     // not saved; the user is asked whether the site may download several files
  refuse,  // not saved, and nothing asked
};

class DownloadAllowance {
 public:
  // The fate of a download from `origin`, counted for what comes after it.
  // `kept` is the user's kept answer for several downloads from the origin.
  DownloadStart start(const std::string& origin, bool user_started, std::optional<PermissionAnswer> kept);

 private:
  struct Site {
    bool unasked_seen = false;
    bool asked = false;  // once in a run: a question put aside is not put again
  };
  std::map<std::string, Site> sites_;
};

}  // namespace shell
