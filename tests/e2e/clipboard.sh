#!/usr/bin/env bash
# Send and the real clipboard, seen from another process, on the session's
# display system: the real program is driven with real key presses and mouse
# clicks, and xclip or wl-paste reads what Send put on the clipboard while the
# program still runs.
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
#            runs: on X11 Qt hands the text over to it on the way out (our own
#            e2e_clipboard_keeper); on Wayland nothing is handed over, and a
#            manager that copies each new text as it comes (clipman, run by
#            wl-paste --watch) serves it after the program has gone
source "$(dirname "$0")/lib.sh"

[ $# -eq 4 ] || fail "usage: clipboard.sh PROGRAM TOOLS_DIR OUT_DIR CASE"
program=$1 grab=$2/e2e_grab keeper=$2/e2e_clipboard_keeper out=$3 case=$4
require_tools
mkdir -p "$out"
E2E_GRAB=$grab E2E_FAILSHOT=$out/failed-clipboard-$case-$SYSTEM.png
work=$E2E_WORK

# edit_field NAME TEXT: clicks into the channel field NAME (BEdR ... AEdB),
# selects its whole text and types TEXT over it (empty TEXT: deletes it).
edit_field() {
  click "$(field_x "$1")" "$(field_y "$1")"
  if [ -n "$2" ]; then
    local i chars=()
    for ((i = 0; i < ${#2}; i++)); do chars+=("${2:i:1}"); done
    keys End shift+Home "${chars[@]}"
  else
    keys End shift+Home BackSpace
  fi
}

start() { start_program "$program" "$out/tintwell-clipboard-$case-$SYSTEM.log"; }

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
  keys Return 1 2 Return # Enter moved on to TEdG and selected its text
  send_and_expect "007 in TEdR, Enter, 12, Enter" "$(tag FFFFFF 070C00 FFFF00 00FF00 0000FF)"
  edit_field VEdG ""
  send_and_expect "VEdG emptied, then Send" "$(tag FFFFFF 070C00 FFFF00 000000 0000FF)"
  edit_field AEdR 12
  keys Return 3 4 Return 5 6 Return
  click $STYLE_X $STYLE_Y
  send_and_expect "ALink 12,34,56 in Style mode" "$(style FFFFFF 070C00 FFFF00 000000 0C2238)"
  click $HTML_X $HTML_Y
  send_and_expect "back to HTML mode" "$(tag FFFFFF 070C00 FFFF00 000000 0C2238)"
  # The preview shows the same colours: Link yellow, ALink 0C2238.
  preview() { check_window "$out/clipboard-typing-$SYSTEM.png" --any 71,262,32,16=FFFF00 --any 151,262,43,16=0C2238; }
  wait_until preview || fail "preview after typing: $(cat "$work/grab.err")"
  echo "ok: preview colours"
  ;;
letter)
  start
  keys 1 a # 1 over the selected 255 of BEdR, then a letter
  wait_until window_shown "Input Error" || fail "a letter in BEdR: expected a window titled \"Input Error\", none came"
  wait_until has_focus "Input Error" ||
    fail "the Input Error box does not have the keyboard focus (focus is on $(focused_title))"
  read -r bx by bw bh < <(window_geometry "Input Error")
  screenshot "$out/input-error-$SYSTEM.png" "$bx" "$by" "$bw" "$bh" || true
  echo "ok: \"Input Error\" box shown ($out/input-error-$SYSTEM.png)"
  keys Return
  wait_until window_gone "Input Error" || fail "Enter did not close the Input Error box"
  echo "ok: Enter closed the box"
  # The desktop gives the main window the focus back; the field still has it
  # and holds "1": a 2 typed now makes it 12.
  wait_until has_focus Tintwell || fail "after the box the main window does not get the focus back"
  keys 2
  send_and_expect "1, a, Enter, 2 in BEdR" "$(tag 0CFFFF 000000 FF0000 00FF00 0000FF)"
  panel() { check_window "$work/panel.png" --pixel 30,80=0CFFFF; }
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
  keeper_says() { grep -q "$1" "$work/keeper.out"; }
  case $SYSTEM in
  x11)
    # A clipboard manager runs: Qt hands the text over on the way out.
    "$keeper" >"$work/keeper.out" 2>&1 &
    HELPER_PIDS+=($!)
    wait_until keeper_says ready || fail "the clipboard manager did not start: $(cat "$work/keeper.out")"
    start
    send_and_expect "Send" "$initial"
    exit_by_button $EXIT_X $EXIT_Y
    wait_until keeper_says saved || fail "on Exit the clipboard manager was not handed the text"
    ;;
  wayland)
    # clipman, as Wayland desktops run it: wl-paste hands it each new text.
    require_tools clipman
    HOME=$work wl-paste -t text --watch clipman store --histpath="$work/clipman.json" \
      >"$work/keeper.out" 2>&1 &
    HELPER_PIDS+=($!)
    start
    # clipman serves every text it stores with a wl-copy of its own, so the
    # sentinel's copy below is taken over a moment later; Send must come after
    # that, or clipman's late copy of the sentinel would replace Send's text.
    wl-copy --foreground -- "$CLIP_SENTINEL" &
    sentinel=$!
    HELPER_PIDS+=($sentinel)
    taken_over() { ! kill -0 "$sentinel" 2>/dev/null && clipboard_is_sentinel; }
    wait_until taken_over || fail "clipman did not take over the clipboard: $(cat "$work/keeper.out")"
    click $SEND_X $SEND_Y
    wait_until clipboard_changed || fail "Send put nothing on the clipboard within ${E2E_WAIT} s"
    expect_clipboard "Send" "$initial"
    stored() { grep -qF 'Body BgColor' "$work/clipman.json" 2>/dev/null; }
    wait_until stored || fail "clipman did not record the text Send copied: $(cat "$work/keeper.out")"
    exit_by_button $EXIT_X $EXIT_Y
    ;;
  esac
  served() { clipboard_is "$initial"; }
  wait_until served || true
  expect_clipboard "after Exit, from the clipboard manager" "$initial"
  ;;
*) fail "unknown case: $case" ;;
esac
