#pragma once
// The page-side API of asset-store pages: `window.vellmark` with
// invoke(name, args), dialog.open(options) and convertFileSrc(path).
#include <memory>

#include "shell/app.hpp"

namespace shell {

std::shared_ptr<PageBridge> page_api();

}  // namespace shell
