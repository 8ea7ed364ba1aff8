#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UBSan) in build/fuzz and runs
# each of them for a while, two at a time, niced.
#   scripts/fuzz.sh [seconds [target...]]  fuzz every target (or those named) this long
#                                          (default 900 s; targets fuzz_core, fuzz_jpeg,
#                                          fuzz_picture, fuzz_metafile)
#   scripts/fuzz.sh --build-only  only build them (the test run fuzzes each for 15 seconds)
# The corpora grow in build/fuzz/tests/fuzz/corpus; anything found (crash, hang over 1 s, more
# than 256 MB) lands in build/fuzz/tests/fuzz/artifacts and the script exits non-zero. A found
# input belongs in tests/fuzz/regressions/<kind> once its fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DTINTWELL_WERROR=ON \
  -DTINTWELL_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzzers
[ "${1:-}" = --build-only ] && exit 0

seconds=${1:-900}
shift || true
here=build/fuzz/tests/fuzz
mkdir -p "$here/logs"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

run() { # name kind
  nice "$here/$1" -max_total_time="$seconds" -rss_limit_mb=256 -timeout=1 -print_final_stats=1 \
    -artifact_prefix="$here/artifacts/$1-" "$here/corpus/$2" "tests/fuzz/seeds/$2" \
    "tests/fuzz/regressions/$2" >"$here/logs/$1.log" 2>&1
}

status=0
targets=()
for t in "fuzz_core core" "fuzz_jpeg jpeg" "fuzz_picture picture" "fuzz_metafile metafile"; do
  if [ $# -eq 0 ] || [[ " $* " == *" ${t%% *} "* ]]; then targets+=("$t"); fi
done
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pids=()
  for t in "${targets[@]:i:2}"; do
    # shellcheck disable=SC2086
    run $t &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || status=1; done
done
for t in "${targets[@]}"; do
  name=${t%% *}
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$here/logs/$name.log" | grep -o '[0-9]*$' || echo "?")
  echo "$name: $runs executions ($here/logs/$name.log)"
done
exit $status
