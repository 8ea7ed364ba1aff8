#!/usr/bin/env bash
# Undo and Redo with real input, on the session's display system. Each row
# starts a fresh program, makes one step the way a user makes it, and then
# presses Ctrl+Z and Ctrl+Shift+Z; what the page holds is read from outside:
# the tag through the clipboard (a click on Send), the picture from a
# screenshot.
#   - a slider dragged with the mouse (press, moves, release);
#   - a number typed into a field and committed with Tab;
#   - a colour chosen in the colour chooser (its HTML field, Enter for OK);
#   - Load Picture cancelled, which removes the picture shown: Ctrl+Z brings it back.
#
#   undo.sh PROGRAM TOOLS_DIR OUT_DIR
#
# Every row runs; the script fails at the end if any row failed.
source "$(dirname "$0")/lib.sh"

[ $# -eq 3 ] || fail "usage: undo.sh PROGRAM TOOLS_DIR OUT_DIR"
program=$1 out=$3
E2E_GRAB=$2/e2e_grab E2E_TOOLS=$2
require_tools
mkdir -p "$out"
log=$out/undo-$SYSTEM.log

INITIAL_TAG=$(tag "${INITIAL_COLOURS[@]}")

another_window_focused() {
  OTHER=$(focused_title 2>/dev/null) && [ -n "$OTHER" ] && [ "$OTHER" != Tintwell ]
}

# sent: clicks Send and sets SENT to what it copied; sets PROBLEM if nothing came.
sent() {
  clear_clipboard
  click $SEND_X $SEND_Y
  wait_until clipboard_changed || { PROBLEM="Send put nothing on the clipboard"; return 1; }
  clipboard_to "$E2E_WORK/seen"
  SENT=$(cat "$E2E_WORK/seen")
}

# expect_sent WHAT TAG: Send copies TAG; sets PROBLEM if not.
expect_sent() {
  sent || return 1
  [ "$SENT" = "$2" ] || { PROBLEM="$1: Send copied $SENT, expected $2"; return 1; }
}

# undo_redo BEFORE AFTER: Ctrl+Z gives the tag BEFORE, Ctrl+Shift+Z the tag AFTER again.
undo_redo() {
  keys ctrl+z
  expect_sent "after Ctrl+Z" "$1" || return 1
  keys ctrl+shift+z
  expect_sent "after Ctrl+Shift+Z" "$2" || return 1
}

drag_row() {
  # BScR, at 255: its handle (26 pixels) ends where the right arrow button (14) starts.
  local y=$((48 + 22 + 5)) from=$((272 + 24 + 100 - 14 - 13)) to=$((272 + 24 + 30))
  case $SYSTEM in
  x11)
    xdotool mousemove --sync $((WIN_X + from)) $((WIN_Y + y)) mousedown 1
    local x
    for ((x = from - 8; x >= to; x -= 8)); do
      xdotool mousemove --sync $((WIN_X + x)) $((WIN_Y + y))
    done
    xdotool mouseup 1
    ;;
  wayland)
    "$E2E_TOOLS/e2e_wl_seat" drag $((WIN_X + from)) $((WIN_Y + y)) $((WIN_X + to)) $((WIN_Y + y)) 8 ||
      { PROBLEM="the virtual mouse could not drag"; return; }
    ;;
  esac
  sent || return
  local dragged=$SENT
  [ "$dragged" != "$INITIAL_TAG" ] || { PROBLEM="the drag changed nothing"; return; }
  [[ $dragged == '<Body BgColor="#'??FFFF'" Text="#000000"'* ]] ||
    { PROBLEM="the drag changed more than Back red: $dragged"; return; }
  undo_redo "$INITIAL_TAG" "$dragged"
}

typed_row() {
  click "$(field_x BEdG)" "$(field_y BEdG)"
  keys End shift+Home 1 2 Tab
  local typed
  typed=$(tag FF0CFF 000000 FF0000 00FF00 0000FF)
  expect_sent "typed" "$typed" || return
  undo_redo "$INITIAL_TAG" "$typed"
}

chooser_row() {
  # The Link group's pick button.
  click $((272 + 129 + 12)) $((214 + 9 + 4))
  wait_until another_window_focused || { PROBLEM="no colour chooser came up"; return; }
  keys alt+h numbersign 0 0 f f 0 0 Return
  wait_until has_focus Tintwell || { PROBLEM="the chooser \"$OTHER\" did not close"; return; }
  local chosen
  chosen=$(tag FFFFFF 000000 00FF00 00FF00 0000FF)
  expect_sent "chosen" "$chosen" || return
  undo_redo "$INITIAL_TAG" "$chosen"
}

# The README's screenshot, fitted, shows the main window's black around its
# white preview; without it the preview is white through and through.
picture_shown() { check_window "$out/undo-picture-$SYSTEM.png" --any "$((8 + 50)),$((54 + 26)),150,70=000000"; }
picture_gone() { ! picture_shown; }

picture_row() {
  wait_until picture_shown || { PROBLEM="the picture given on the command line does not show"; return; }
  click $((440 + 37)) $((220 + 12))
  wait_until another_window_focused || { PROBLEM="Load Picture brought up no dialog"; return; }
  keys Escape
  wait_until has_focus Tintwell || { PROBLEM="the picture dialog \"$OTHER\" did not close"; return; }
  wait_until picture_gone || { PROBLEM="cancelling Load Picture left the picture"; return; }
  keys ctrl+z
  wait_until picture_shown || { PROBLEM="Ctrl+Z did not bring the picture back"; return; }
  keys ctrl+shift+z
  wait_until picture_gone || { PROBLEM="Ctrl+Shift+Z did not take the picture away again"; return; }
}

picture=/tmp/tintwell-e2e-undo-$$.png
SCRATCH_FILES+=("$picture")
cp "$(dirname "$0")/../../docs/main-window.png" "$picture" || fail "no picture to load"

failed=()
for row in drag typed chooser picture; do
  PROBLEM=
  stop_program
  if [ $row = picture ]; then
    start_program "$program" "$log" -- "$picture"
  else
    start_program "$program" "$log"
  fi
  "${row}_row" || true
  if [ -n "$PROBLEM" ]; then
    shot="$out/failed-undo-$SYSTEM-$row.png"
    screenshot "$shot" 2>/dev/null || true
    echo "FAIL: $row: $PROBLEM (screen: $shot)"
    failed+=("$row")
  else
    echo "ok: $row, undone and redone"
  fi
done
stop_program

[ ${#failed[@]} -eq 0 ] || fail "${#failed[@]} rows failed on $SYSTEM: ${failed[*]}"
echo "ok: every row on $SYSTEM"
