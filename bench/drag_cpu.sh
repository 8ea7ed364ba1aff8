#!/usr/bin/env bash
# A slider dragged with real input at 60 moves a second, its CPU cost read
# from outside: the main window with its Contrast window open and a picture
# in the preview (bench/window_bench --serve), in a desktop session of its own
# (tests/e2e/session.sh). Each of three scroll bars in the same window is
# dragged back and forth over its whole travel, one pixel a move: a bare
# QScrollBar connected to nothing (the floor), Back R (every figure follows
# it) and Link R. Prints the program's CPU time per move (user + system, from
# /proc) and each channel slider's ratio to the floor.
#
#   bench/drag_cpu.sh [-b BUILD_DIR] [-s x11|wayland] [-r ROUNDS] [-w WINDOW_BENCH]
#
#   -b BUILD_DIR     the build tree with bench/window_bench and the e2e tools (default build/test)
#   -s SYSTEM        x11 (default) or wayland
#   -r ROUNDS        back-and-forth drags of each scroll bar (default 6)
#   -w WINDOW_BENCH  another window_bench to measure (another version of the
#                    program), with the e2e tools still from BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/test system=x11 rounds=6 bench=
while [ $# -gt 0 ]; do
  case "$1" in
  -b) build=$(cd "$2" && pwd); shift 2 ;;
  -s) system=$2; shift 2 ;;
  -r) rounds=$2; shift 2 ;;
  -w) bench=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
  -h | --help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "drag_cpu.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done
bench=${bench:-$build/bench/window_bench}
[ -x "$bench" ] || { echo "drag_cpu.sh: no $bench (build the target window_bench)" >&2; exit 1; }

if [ -z "${E2E_SYSTEM:-}" ]; then
  exec "$root/tests/e2e/session.sh" "$system" "$build/tests/e2e" "$0" -b "$build" -s "$system" \
    -r "$rounds" -w "$bench"
fi

# In the session.
source "$root/tests/e2e/lib.sh"
E2E_GRAB=$build/tests/e2e/e2e_grab E2E_TOOLS=$build/tests/e2e
places=$E2E_WORK/places
# Started by hand rather than with start_program: the Contrast window, opened
# last, may keep the keyboard focus, which the drags do not need.
platform=xcb
[ "$SYSTEM" = wayland ] && platform=wayland
QT_QPA_PLATFORM=$platform "$bench" --serve >"$places" 2>&1 &
PROGRAM_PID=$!
ready() { grep -q '^ready' "$places" && window_shown Tintwell; }
wait_until ready || fail "window_bench --serve did not get ready: $(cat "$places")"
if [ "$SYSTEM" = wayland ]; then
  # The compositor puts both windows in the middle, the Contrast window over
  # the sliders: side by side, as on X11.
  swaymsg '[title="^Tintwell$"] move position 660 100; [title="^Contrast$"] move position 0 0' >/dev/null
  sleep 0.5
fi
read -r WIN_X WIN_Y WIN_W WIN_H < <(window_geometry Tintwell) || fail "no geometry of the main window"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$PROGRAM_PID/stat"; }
ticks_per_s=$(getconf CLK_TCK)

# drag X0 Y X1 MOVES: the left button pressed at X0,Y (client area), moved a
# pixel at a time to X1, 60 moves a second, released.
drag() {
  local x0=$1 y=$2 x1=$3 step
  step=$((x1 > x0 ? 1 : -1))
  case $SYSTEM in
  x11)
    local args=(mousemove --sync $((WIN_X + x0)) $((WIN_Y + y)) mousedown 1) x
    for ((x = x0 + step; x != x1 + step; x += step)); do
      args+=(sleep 0.0167 mousemove $((WIN_X + x)) $((WIN_Y + y)))
    done
    xdotool "${args[@]}" mouseup 1
    ;;
  wayland)
    "$E2E_TOOLS/e2e_wl_seat" drag $((WIN_X + x0)) $((WIN_Y + y)) $((WIN_X + x1)) $((WIN_Y + y)) \
      $(((x1 - x0) * step))
    ;;
  esac
}

# expect_moved NAME: the channel slider was really dragged: Send copies a tag
# with its colour changed (it ends back at 0, where the drags end).
expect_moved() {
  clear_clipboard
  click $SEND_X $SEND_Y
  wait_until clipboard_changed || fail "Send copied nothing after the drags of $1"
  clipboard_to "$E2E_WORK/seen"
  local want=BgColor=\"#00FFFF\"
  [ "$1" = LScR ] && want=Link=\"#000000\"
  grep -q "$want" "$E2E_WORK/seen" || fail "the drags of $1 did not move it: Send copied $(cat "$E2E_WORK/seen")"
}

declare -A per_move=()
for name in bare BScR LScR; do
  read -r _ x y w h < <(grep "^$name " "$places")
  # The handle (26 pixels) travels between the arrow buttons (14 each): from
  # its place at 0 to its place at 255.
  left=$((x + 14 + 13)) right=$((x + w - 14 - 13)) mid=$((y + h / 2))
  moves=0 before=$(cpu_ticks)
  for ((r = 0; r < rounds; r++)); do
    drag $left $mid $right
    drag $right $mid $left
    moves=$((moves + 2 * (right - left)))
  done
  sleep 0.3 # the last repaints
  after=$(cpu_ticks)
  # Each drag moved the scroll bar from end to end and back.
  [ "$name" = bare ] || expect_moved "$name"
  per_move[$name]=$(awk -v t=$((after - before)) -v hz="$ticks_per_s" -v n=$moves \
    'BEGIN { printf "%.3f", t / hz * 1000 / n }')
  echo "$name: $moves moves, CPU $(awk -v t=$((after - before)) -v hz="$ticks_per_s" \
    'BEGIN { printf "%.2f", t / hz }') s, ${per_move[$name]} ms a move"
done
stop_program
for name in BScR LScR; do
  echo "$name: $(awk -v a="${per_move[$name]}" -v b="${per_move[bare]}" \
    'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')x the bare scroll bar ($SYSTEM, $(basename "$(dirname "$(dirname "$bench")")"))"
done
