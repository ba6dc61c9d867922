#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as .clang-format writes it; names
# the files and lines. `clang-format -i <file>` puts one right.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 clang-format --dry-run -Werror
