#!/usr/bin/env bash
# Send and the real clipboard, seen from another process: the real program is
# driven with real key presses and mouse clicks, and xclip reads what Send put
# on the clipboard while the program still runs.
#
#   clipboard.sh PROGRAM TOOLS_DIR OUT_DIR CASE
#
# TOOLS_DIR holds e2e_grab and e2e_clipboard_keeper.
# CASE is one of
#   start    Send right after start copies the tag of the initial colours (not
#            the sample tag the window opens with); in Style mode the style block
#   typing   typed values are committed (300 -> 255, empty -> 0, 007 -> 7; Enter
#            moves to the next field; Send commits the field it leaves), in both modes
#   letter   a letter in a field brings up the "Input Error" box; Enter closes
#            it and the field keeps its text and the focus
#   quit     after Exit the copied text is gone, unless a clipboard manager
#            runs: then Qt hands it over and it can still be pasted
source "$(dirname "$0")/lib.sh"

[ $# -eq 4 ] || fail "usage: clipboard.sh PROGRAM TOOLS_DIR OUT_DIR CASE"
program=$1 grab=$2/e2e_grab keeper=$2/e2e_clipboard_keeper out=$3 case=$4
require_tools xdotool xclip
mkdir -p "$out"
E2E_GRAB=$grab E2E_FAILSHOT=$out/failed-$case.png
work=$E2E_WORK

# tag BACK TEXT LINK VLINK ALINK: the Body tag for these web colours.
tag() { printf '<Body BgColor="#%s" Text="#%s" Link="#%s" VLink="#%s" ALink="#%s">' "$@"; }

# style BACK TEXT LINK VLINK ALINK: the style block, CR LF between its lines.
style() {
  local lines=(
    '<Style type="text/css">'
    ' <!--'
    '  Body,Table {'
    "   color: #$2;"
    "   background-color: #$1;"
    '  }'
    ''
    "  A:link { color: #$3 }"
    "  A:visited { color: #$4 }"
    "  A:active { color: #$5 }"
    "  A:hover { color: #$5 }"
    ' -->'
    '</Style>'
  )
  local IFS=
  local joined
  joined=$(printf '%s\r\n' "${lines[@]}")
  printf '%s' "${joined%$'\r'}"
}

# Places in the client area.
HTML_X=$((8 + 416 + 24)) HTML_Y=$((0 + 9 + 4))
STYLE_X=$((8 + 472 + 24)) STYLE_Y=$((0 + 9 + 4))
declare -A group_x=([B]=272 [T]=272 [L]=272 [V]=440 [A]=440)
declare -A group_y=([B]=48 [T]=131 [L]=214 [V]=49 [A]=131)
declare -A row_y=([R]=18 [G]=36 [B]=54)

# edit_field NAME TEXT: clicks into the channel field NAME (BEdR ... AEdB),
# selects its whole text and types TEXT over it (empty TEXT: deletes it).
edit_field() {
  local slot=${1:0:1} channel=${1:3:1}
  click $((group_x[$slot] + 128 + 12)) $((group_y[$slot] + row_y[$channel] + 9))
  keys End shift+Home
  if [ -n "$2" ]; then type_text "$2"; else keys BackSpace; fi
}

start() {
  start_program "$program" "$out/tintwell-$case.log"
  focus_window "$WIN"
}

EXIT_X=$((520 + 40)) EXIT_Y=$((220 + 38))

case $case in
start)
  start
  send_and_expect "Send right after start, HTML" "$(tag FFFFFF 000000 FF0000 00FF00 0000FF)"
  click $STYLE_X $STYLE_Y
  send_and_expect "Send in Style mode" "$(style FFFFFF 000000 FF0000 00FF00 0000FF)"
  ;;
typing)
  start
  edit_field LEdG 300
  keys Tab
  send_and_expect "300 in LEdG, Tab" "$(tag FFFFFF 000000 FFFF00 00FF00 0000FF)"
  edit_field TEdR 007
  keys Return
  type_text 12 # Enter moved on to TEdG and selected its text
  keys Return
  send_and_expect "007 in TEdR, Enter, 12, Enter" "$(tag FFFFFF 070C00 FFFF00 00FF00 0000FF)"
  edit_field VEdG ""
  send_and_expect "VEdG emptied, then Send" "$(tag FFFFFF 070C00 FFFF00 000000 0000FF)"
  edit_field AEdR 12
  keys Return
  type_text 34
  keys Return
  type_text 56
  keys Return
  click $STYLE_X $STYLE_Y
  send_and_expect "ALink 12,34,56 in Style mode" "$(style FFFFFF 070C00 FFFF00 000000 0C2238)"
  click $HTML_X $HTML_Y
  send_and_expect "back to HTML mode" "$(tag FFFFFF 070C00 FFFF00 000000 0C2238)"
  # The preview shows the same colours: Link yellow, ALink 0C2238.
  preview() {
    "$grab" --window "$WIN" --any 71,262,32,16=FFFF00 --any 151,262,43,16=0C2238 2>"$work/grab.err"
  }
  wait_until preview || fail "preview after typing: $(cat "$work/grab.err")"
  echo "ok: preview colours"
  ;;
letter)
  start
  type_text 1 # over the selected 255 of BEdR
  type_text a
  box_shown() { box=$(xdotool search --onlyvisible --name '^Input Error$' 2>/dev/null | head -n 1); }
  wait_until box_shown || fail "a letter in BEdR: expected a window titled \"Input Error\", none came"
  wait_until has_focus "$box" ||
    fail "the Input Error box does not have the keyboard focus (focus is on $(focused_window))"
  "$grab" --window "$box" --out "$out/input-error.png" || true
  echo "ok: \"Input Error\" box shown ($out/input-error.png)"
  keys Return
  box_gone() { ! xdotool search --onlyvisible --name '^Input Error$' >/dev/null 2>&1; }
  wait_until box_gone || fail "Enter did not close the Input Error box"
  echo "ok: Enter closed the box"
  # Back in the main window the field still has the focus and holds "1":
  # a 2 typed now makes it 12.
  focus_window "$WIN"
  type_text 2
  send_and_expect "1, a, Enter, 2 in BEdR" "$(tag 0CFFFF 000000 FF0000 00FF00 0000FF)"
  panel() { "$grab" --window "$WIN" --pixel 30,80=0CFFFF 2>"$work/grab.err"; }
  wait_until panel || fail "preview background after BEdR = 12: $(cat "$work/grab.err")"
  echo "ok: preview background 0CFFFF"
  ;;
quit)
  initial=$(tag FFFFFF 000000 FF0000 00FF00 0000FF)
  # No clipboard manager: the text leaves with the program.
  start
  send_and_expect "Send" "$initial"
  exit_by_button $EXIT_X $EXIT_Y
  if clipboard_to "$work/after" && [ -s "$work/after" ]; then
    fail "no clipboard manager: expected an empty clipboard after Exit, saw: $(show_bytes "$work/after")"
  fi
  echo "ok: without a clipboard manager the clipboard is empty after Exit"
  # A clipboard manager runs: Qt hands the text over on the way out.
  "$keeper" >"$work/keeper.out" 2>&1 &
  HELPER_PIDS+=($!)
  keeper_says() { grep -q "$1" "$work/keeper.out"; }
  wait_until keeper_says ready || fail "the clipboard manager did not start: $(cat "$work/keeper.out")"
  start
  send_and_expect "Send" "$initial"
  exit_by_button $EXIT_X $EXIT_Y
  wait_until keeper_says saved || fail "on Exit the clipboard manager was not handed the text"
  expect_clipboard "after Exit, from the clipboard manager" "$initial"
  ;;
*) fail "unknown case: $case" ;;
esac
