#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a fixed time from its
# committed seeds. Stops at the first failing target and names the input
# that made it fail.
#
#   scripts/fuzz.sh <build-dir> <seconds-per-target> <jobs> [target ...]
#
# Inputs the fuzzer finds worth keeping go to <build-dir>/corpus/<target>,
# never into the committed seed folders; each run's figures are appended to
# <build-dir>/fuzz-runs.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-fuzz}
seconds=${2:-60}
jobs=${3:-1}
shift 3 || shift $#

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELLMARK_FUZZ=ON >/dev/null
cmake --build "$build_dir" -j "$jobs" --target fuzz_targets

mkdir -p "$build_dir/corpus" "$build_dir/artifacts"
while read -r name program seeds; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  work="$build_dir/corpus/$name"
  log="$build_dir/artifacts/$name.log"
  mkdir -p "$work" "$build_dir/artifacts/$name"
  # A target may come with a dictionary of the tokens its format is made of.
  dict="$(dirname "$(dirname "$seeds")")/$name.dict"
  dict_option=()
  [ -f "$dict" ] && dict_option=(-dict="$dict")
  echo "== $name: ${seconds}s"
  # Leaks found at exit and every sanitizer report end the run as a failure.
  if ! nice -n 19 "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$build_dir/artifacts/$name/" "${dict_option[@]}" \
       "$work" "$seeds" </dev/null >"$log" 2>&1; then
    tail -n 40 "$log"
    crash=$(ls -t "$build_dir/artifacts/$name"/* 2>/dev/null | head -n 1 || true)
    echo "fuzz: $name failed; input: ${crash:-none written}, log: $log" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "$(date -u +%FT%TZ) $name seconds=$seconds runs=${runs:-?}" | tee -a "$build_dir/fuzz-runs.txt"
done <"$build_dir/fuzz_targets.txt"
