#pragma once
// The maker's three process-wide settings: each a UTF-8 text behind its own
// lock, created empty on first use and lost at exit. The only nesting allowed
// is app_folder_path() before icons_folder_path().
#include "common/guarded_text.hpp"

namespace vellmark::maker {

using vellmark::GuardedText;

GuardedText& app_folder_path();    // APP_FOLDER_PATH
GuardedText& icons_folder_path();  // ICONS_FOLDER_PATH
GuardedText& update_url();         // UPDATE_URL

}  // namespace vellmark::maker
