#!/usr/bin/env bash
# The window benchmarks of this tree and of an earlier revision, side by side
# in one run: bench/window_bench (in-process, offscreen) and bench/drag_cpu.sh
# (real drags, CPU read from outside, on X11 and Wayland), alternating.
# window_bench.cpp measures any version of the window, so the earlier
# revision is built with this tree's copy of it.
#
#   bench/compare_window.sh BASE_REVISION [-r ROUNDS]
#
# This tree's build is build/test (built first); the earlier one goes to
# build/base (a detached worktree of BASE_REVISION in build/base/src).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BASE_REVISION [-r ROUNDS]" >&2; exit 2; }
base=$1
shift
rounds=6
[ "${1:-}" = -r ] && rounds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cmake --build build/test --target window_bench e2e_grab e2e_wl_seat tintwell >/dev/null

src=$root/build/base/src
if [ ! -e "$src/.git" ]; then
  rm -rf "$src"
  git worktree add --detach "$src" "$base" >/dev/null
else
  git -C "$src" checkout --detach -q "$base"
fi
cp bench/window_bench.cpp "$src/bench/window_bench.cpp"
cmake -S "$src" -B build/base/build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTINTWELL_BUILD_TESTS=ON -DTINTWELL_BUILD_BENCH=ON >/dev/null
cmake --build build/base/build --target window_bench tintwell_helpers >/dev/null

for bench in build/base/build/bench/window_bench build/test/bench/window_bench; do
  echo "== $bench"
  "$bench" 2>/dev/null
done
for system in x11 wayland; do
  for bench in build/base/build/bench/window_bench build/test/bench/window_bench; do
    echo "== $bench, drags on $system"
    bench/drag_cpu.sh -b build/test -s "$system" -r "$rounds" -w "$bench" | grep -v '^ok'
  done
done
