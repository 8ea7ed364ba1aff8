#!/usr/bin/env bash
# Start-up benchmark: time from launch until the main window is on screen, and
# peak memory, for Tintwell and for its floor (bench/startup_floor.cpp, a plain
# Qt window with the same controls and no styling). Prints the medians and the
# program's ratios to the floor.
#
#   bench/startup.sh [-n RUNS] [-b BUILD_DIR] [--floor-only]
#
#   -n RUNS        timed runs of each program, alternating (default 15)
#   -b BUILD_DIR   take app/tintwell and bench/startup_floor from this build tree;
#                  without it the script builds both in build/startup (Release)
#   --floor-only   measure the floor alone
#
# Each program runs with TINTWELL_EXIT_WHEN_SHOWN=1 and must then quit by
# itself once its window has been painted. A run's time is launch to exit,
# so it includes the (short) tear-down; peak memory is the maximum resident
# set size; CPU to paint is the processor time (all threads) the program
# reports it had used once its first paint was on screen. The script uses
# the current X display, or starts its own with xvfb-run when there is none.
# Needs: xvfb-run, xdotool, /usr/bin/time.
set -euo pipefail

args=("$@")
runs=15
build_dir=
floor_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2 ;;
    -b) build_dir=$2; shift 2 ;;
    --floor-only) floor_only=1; shift ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "startup.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "startup.sh: -n needs a positive number" >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "startup.sh: no display and no xvfb-run" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "${args[@]}"
fi
for tool in xdotool /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "startup.sh: $tool is missing" >&2; exit 1; }
done
export QT_QPA_PLATFORM=xcb

if [ -z "$build_dir" ]; then
  build_dir=$root/build/startup
  targets=(startup_floor)
  [ $floor_only = 1 ] || targets+=(tintwell)
  echo "Building ${targets[*]} in $build_dir (Release) ..." >&2
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTINTWELL_BUILD_BENCH=ON -DTINTWELL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j2 --target "${targets[@]}" >/dev/null
fi
build_dir=$(cd "$build_dir" && pwd)

floor=$build_dir/bench/startup_floor
program=$build_dir/app/tintwell

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check NAME EXE TITLE: the program opens a window titled TITLE, and with the
# hook set it quits by itself. Also warms the caches for the timed runs.
check() {
  local name=$1 exe=$2 title=$3 pid rc=0
  [ -x "$exe" ] || { echo "$name: $exe not found" >&2; return 1; }
  "$exe" >/dev/null 2>&1 &
  pid=$!
  local deadline=$((SECONDS + 20))
  until xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null || true
      echo "$name: quit without showing a window titled \"$title\"" >&2
      return 1
    fi
    if [ $SECONDS -ge $deadline ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      echo "$name: no window titled \"$title\" within 20 s" >&2
      return 1
    fi
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  TINTWELL_EXIT_WHEN_SHOWN=1 timeout 20 "$exe" >/dev/null 2>&1 || rc=$?
  if [ $rc -ne 0 ]; then
    if [ $rc -eq 124 ]; then
      echo "$name: does not quit by itself with TINTWELL_EXIT_WHEN_SHOWN=1" >&2
    else
      echo "$name: exit status $rc with TINTWELL_EXIT_WHEN_SHOWN=1" >&2
    fi
    return 1
  fi
}

# measure NAME EXE: one timed run; appends milliseconds and KiB to NAME's files.
measure() {
  local name=$1 exe=$2 t0 t1
  t0=$(date +%s%N)
  TINTWELL_EXIT_WHEN_SHOWN=1 timeout 30 /usr/bin/time -f %M -o "$work/rss" "$exe" \
    >/dev/null 2>"$work/stderr" || {
    echo "$name: a timed run failed:" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000)) >>"$work/$name.us"
  tail -n 1 "$work/rss" >>"$work/$name.kib"
  # Both programs say how much processor time their first paint took.
  sed -n 's/^first paint after \([0-9.]*\) ms of CPU$/\1/p' "$work/stderr" >>"$work/$name.cpu"
}

median() {
  sort -n "$1" | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

check floor "$floor" "Tintwell startup floor" || exit 1
names=(floor)
if [ $floor_only = 0 ]; then
  if check tintwell "$program" "Tintwell"; then
    names+=(tintwell)
  else
    echo "tintwell: left out; measuring the floor alone" >&2
  fi
fi

for ((i = 1; i <= runs; i++)); do
  measure floor "$floor"
  [ ${#names[@]} -lt 2 ] || measure tintwell "$program"
done

echo "Start-up to first painted window, median of $runs runs each ($(nproc) CPUs, $QT_QPA_PLATFORM on $DISPLAY):"
printf '  %-10s %12s %14s %16s\n' "" "time" "peak memory" "CPU to paint"
declare -A ms mib cpu
for name in "${names[@]}"; do
  ms[$name]=$(median "$work/$name.us" | awk '{ printf "%.1f", $1 / 1000 }')
  mib[$name]=$(median "$work/$name.kib" | awk '{ printf "%.1f", $1 / 1024 }')
  cpu[$name]=$(median "$work/$name.cpu" | awk '{ printf "%.1f", $1 }')
  printf '  %-10s %9s ms %10s MiB %13s ms\n' "$name" "${ms[$name]}" "${mib[$name]}" "${cpu[$name]}"
done
if [ ${#names[@]} -eq 2 ]; then
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
  printf '  %-10s %9s x  %10s x   %13s x\n' "ratio" "$(ratio "${ms[tintwell]}" "${ms[floor]}")" \
    "$(ratio "${mib[tintwell]}" "${mib[floor]}")" "$(ratio "${cpu[tintwell]}" "${cpu[floor]}")"
fi
