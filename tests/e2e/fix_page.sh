#!/usr/bin/env bash
# The Contrast window with the real program, on the session's display system:
#
#   fix_page.sh PROGRAM TOOLS_DIR OUT_DIR CASE
#
# CASE is one of
#   fix     F7 opens the Contrast window; its Fix page (Alt+P there) makes the
#           first page pass; Send in the main window then copies the fixed
#           tag, and Ctrl+Z brings the first tag back
#   close   with the Contrast window open, the desktop closes the main window
#           (X11: a click on openbox's close button in the title bar; Wayland:
#           sway's kill, what its close binding does): the program ends, with
#           status 0, and takes the Contrast window with it
# Run through session.sh (x11 or wayland).
source "$(dirname "$0")/lib.sh"

[ $# -eq 4 ] || fail "usage: fix_page.sh PROGRAM TOOLS_DIR OUT_DIR CASE"
program=$1 tools=$2 out=$3 case=$4
require_tools
mkdir -p "$out"
E2E_GRAB=$tools/e2e_grab E2E_FAILSHOT=$out/failed-fix_page-$case-$SYSTEM.png

INITIAL_TAG=$(tag "${INITIAL_COLOURS[@]}")
# The first page fixed at AA: Back and Text stay; each link keeps its hue.
FIXED_TAG=$(tag FFFFFF 000000 EE0000 008A00 0038FF)

open_contrast() {
  keys F7
  wait_until window_shown Contrast || fail "F7 brought up no window titled \"Contrast\""
  wait_until has_focus Contrast || fail "the Contrast window did not take the focus (focus: $(focused_title))"
  echo "ok: the Contrast window is open"
}

# close_main: the desktop's own way of closing the main window.
close_main() {
  case $SYSTEM in
  x11)
    # Openbox's close button is the last one at the right end of the title bar.
    local id left right top bottom
    id=$(x11_window Tintwell)
    read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    local x=$((WIN_X + WIN_W + right - top / 2 - 1)) y=$((WIN_Y - top / 2 - 1))
    screenshot "$out/fix_page-close-$SYSTEM.png" $((WIN_X - left)) $((WIN_Y - top)) \
      $((WIN_W + left + right)) $((top + 20)) || true
    xdotool mousemove --sync "$x" "$y" click 1
    ;;
  wayland) swaymsg "[pid=$PROGRAM_PID title=\"^Tintwell\$\"] kill" >/dev/null ;;
  esac
}

case $case in
fix)
  start_program "$program" "$out/fix_page-fix-$SYSTEM.log"
  open_contrast
  keys alt+p
  screenshot "$out/fix_page-fixed-$SYSTEM.png" || true
  # Send lies in the main window: a click there brings it to the front first.
  send_and_expect "Send after Fix page" "$FIXED_TAG"
  keys ctrl+z
  send_and_expect "Send after Ctrl+Z" "$INITIAL_TAG"
  keys ctrl+shift+z
  send_and_expect "Send after Ctrl+Shift+Z" "$FIXED_TAG"
  stop_program
  ;;
close)
  start_program "$program" "$out/fix_page-close-$SYSTEM.log"
  open_contrast
  close_main
  exited() { ! kill -0 "$PROGRAM_PID" 2>/dev/null; }
  wait_until exited ||
    fail "the program still runs ${E2E_WAIT} s after the main window was closed (windows: $(stacking | tr '\n' ' '))"
  status=0
  wait "$PROGRAM_PID" || status=$?
  PROGRAM_PID=
  [ $status -eq 0 ] || fail "exit status after closing the main window: expected 0, saw $status"
  window_gone Contrast || fail "the Contrast window is still on the screen"
  echo "ok: closing the main window ended the program, status 0, and no window is left"
  ;;
*) fail "unknown case $case" ;;
esac
echo "ok: $case on $SYSTEM"
