#!/usr/bin/env bash
# clang-tidy (.clang-tidy) on every C++ file of ours that a configured build
# folder compiles, headers of ours included; any finding fails.
# Usage: scripts/tidy.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "no $build/compile_commands.json: run make build first" >&2
  exit 2
fi
folders='(app_request|app_settings|cli|common|creation|desktop|maker|runtime|shell|tests|tools)'
# Headers included by their root-relative name are reached through the links
# in the build folder's exports/ (cmake/header_exports.cmake), and clang-tidy
# names them by that path.
# GCC's options that clang does not know are left out of clang's view. The
# static analyzer runs in its shallow mode (less inlining across calls): the
# full mode costs three times as long for the whole tree, more than CI has.
run-clang-tidy -quiet -p "$build" -j "$(nproc)" \
  -header-filter="^($root/$folders/|.*/exports/vm_[a-z0-9_]+/)" \
  -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-ignored-optimization-argument \
  -extra-arg=-Xclang -extra-arg=-analyzer-config -extra-arg=-Xclang -extra-arg=mode=shallow \
  "^$root/$folders/.*\\.cpp$" | sed 's/\x1b\[[0-9;]*m//g'
exit "${PIPESTATUS[0]}"
