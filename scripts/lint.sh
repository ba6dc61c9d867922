#!/usr/bin/env bash
# The static checks CI runs besides the compiler's: flake8 on every Python
# file (settings in .flake8) and ESLint on the maker page's own script and
# the build step that makes its part of Metro
# (eslint.config.js; installed from the npm lockfile by scripts/deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
git ls-files -z '*.py' | xargs -0 flake8 || status=1
npx --no-install eslint maker/page/app.js maker/page/metro_subset.mjs || status=1
exit $status
