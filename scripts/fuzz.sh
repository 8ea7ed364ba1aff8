#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UBSan) in build/fuzz and fuzzes
# each of them open-ended for a while, two at a time, niced.
#   scripts/fuzz.sh [seconds [target...]]  fuzz every target (or those named) this long
#                                          (default 900 s; targets: see targets.txt below)
#   scripts/fuzz.sh --build-only  only build them (the test run gives each a fixed number of
#                                 inputs from a fixed seed)
# Each target runs with the memory limit its CMake entry gives (the load's budget plus the
# target's own overhead) and 1 s an input (TINTWELL_FUZZ_TIMEOUT seconds: on a machine loaded
# far beyond its cores, niced fuzzers miss 1 s on inputs that take 50 ms). The corpora grow in build/fuzz/tests/fuzz/corpus;
# anything found lands in build/fuzz/tests/fuzz/artifacts and the script exits non-zero. A found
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
export QT_HASH_SEED=0

run() { # name rss dirs...
  local name=$1 rss=$2
  shift 2
  mkdir -p "$here/corpus/$name"
  nice "$here/$name" -max_total_time="$seconds" -rss_limit_mb="$rss" -malloc_limit_mb=64 \
    -timeout="${TINTWELL_FUZZ_TIMEOUT:-1}" -print_final_stats=1 -artifact_prefix="$here/artifacts/$name-" \
    "$here/corpus/$name" "$@" >"$here/logs/$name.log" 2>&1
}

status=0
targets=()
while read -r line; do
  name=${line%% *}
  if [ $# -eq 0 ] || [[ " $* " == *" $name "* ]]; then targets+=("$line"); fi
done <"$here/targets.txt"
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
  peak=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$here/logs/$name.log" | grep -o '[0-9]*$' || echo "?")
  echo "$name: $runs executions, peak RSS $peak MB ($here/logs/$name.log)"
done
exit $status
