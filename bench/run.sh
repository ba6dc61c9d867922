#!/usr/bin/env bash
# Runs every benchmark against the programs in <build-dir>, prints a summary
# and rewrites bench/README.md with the results. Never fails because a
# target is missed; only a benchmark that cannot run makes it exit non-zero.
#
#   bench/run.sh <build-dir> [runs]     runs: 5 unless given (at least 5)
set -uo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 <build-dir> [runs]" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd) || exit 2
RUNS=${2:-5}
if ! [[ $RUNS =~ ^[0-9]+$ ]] || [ "$RUNS" -lt 5 ]; then
  echo "$0: runs must be a number of at least 5" >&2
  exit 2
fi
HERE=$(cd "$(dirname "$0")" && pwd)

for tool in /usr/bin/chromium /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/deps.sh --bench installs it)" >&2; exit 1; }
done

echo "building the maker, the runtime and reader_bench in $BUILD"
cmake --build "$BUILD" --target Vellmark reader_bench || { echo "$0: build failed" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vellmark_bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# Keep the runtime as it was built now: a later benchmark may rebuild the tree.
cp "$BUILD/Vellmark.app/Contents/Resources/assets/VellmarkApp.template" "$WORK/VellmarkApp.template" \
  || { echo "$0: no runtime in $BUILD" >&2; exit 1; }
tree=$(git -C "$HERE/.." rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git -C "$HERE/.." status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  tree="$tree with uncommitted changes"
fi

started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
failed=()

echo
echo "== launch: maker start, runtime launch and memory (against Chromium and the engine's own browser)"
python3 "$HERE/launch/launch_bench.py" "$BUILD" "$WORK/launch.json" --runs "$RUNS" || failed+=(launch)

echo
echo "== several apps at once: memory (against Chromium apps in one profile and in a profile each)"
python3 "$HERE/launch/many_apps.py" "$BUILD" --runs 3 --out "$WORK/many_apps.json" || failed+=(many_apps)

echo
echo "== reader"
python3 "$HERE/scripts/reader.py" "$BUILD" "$WORK/reader.json" || failed+=(reader)

if [ -x "$HERE/create/run.sh" ]; then
  echo
  echo "== create (writes bench/create/README.md)"
  "$HERE/create/run.sh" "$BUILD" || failed+=(create)
fi

report_args=(--started "$started" --load-start "$load_start" --tree "$tree")
for name in "${failed[@]}"; do report_args+=(--failed "$name"); done
python3 "$HERE/scripts/report.py" "$BUILD" "$WORK" "$HERE/README.md" "${report_args[@]}" || failed+=(report)

echo
echo "results written to $HERE/README.md"
[ ${#failed[@]} -eq 0 ]
