#!/usr/bin/env bash
# Real keys typed into a channel field, on the session's display system. Each
# row of the table starts where the program starts: the focus in BEdR, its
# "255" selected (the first row, and any row after a failed one, on a fresh
# program; the others after a click into BEdR and the keys End Shift+Home 2 5 5
# Tab 2 5 5 Shift+Tab, which put BEdR and BEdG back). The row presses its keys
# in one go and checks whether the "Input Error" box comes up (and has the
# focus). With a box, Enter closes it and the row's "after" keys follow. Then a
# click on Send commits the field that has the focus and copies the tag, read
# from outside: the committed values show the field's text, and the last digit
# of a row shows where the focus was.
#
#   keys.sh PROGRAM TOOLS_DIR OUT_DIR
#
# Every row runs; the script fails at the end if any row failed.
source "$(dirname "$0")/lib.sh"

[ $# -eq 3 ] || fail "usage: keys.sh PROGRAM TOOLS_DIR OUT_DIR"
program=$1 out=$3
E2E_GRAB=$2/e2e_grab
require_tools
mkdir -p "$out"

# name | keys | box | after the box | committed fields (the rest stay initial)
#   box: yes = the "Input Error" box shows and takes the focus, no = nothing shows
#   committed: fields as Send finds them; "keys" in place of the fields: the
#   row's keys themselves copy the tag (no click on Send)
table='
digits, main row        | 1 2 7                          | no  |   | BEdR=127
digits, keypad          | KP_1 KP_2 KP_7                 | no  |   | BEdR=127
letter                  | 1 a                            | yes | 2 | BEdR=12
Shift+2 (@)             | 1 shift+at                     | yes | 2 | BEdR=12
space                   | 1 space                        | yes | 2 | BEdR=12
Backspace               | 1 2 BackSpace 3                | no  |   | BEdR=13
Delete                  | 1 2 Left Delete 3              | no  |   | BEdR=13
Home and End            | 1 Home 0 End 2                 | no  |   | BEdR=12
arrows                  | 1 2 Left Left Right Up Down 0  | no  |   | BEdR=102
Enter moves on          | 1 Return 7                     | no  |   | BEdR=1 BEdG=7
keypad Enter moves on   | 1 KP_Enter 7                   | no  |   | BEdR=1 BEdG=7
Escape                  | 1 Escape 2                     | no  |   | BEdR=12
Tab                     | 1 Tab 7                        | no  |   | BEdR=1 BEdG=7
Shift+Tab               | 1 shift+Tab 7                  | no  |   | BEdR=1
Ctrl+A                  | 1 ctrl+a                       | yes | 2 | BEdR=12
Ctrl+C                  | 1 ctrl+c                       | yes | 2 | BEdR=12
Ctrl+V                  | 1 ctrl+v                       | yes | 2 | BEdR=12
Ctrl+X                  | 1 ctrl+x                       | yes | 2 | BEdR=12
Ctrl+Z undoes the typing | 1 ctrl+z                    | no  |   | BEdR=255
Ctrl+Shift+Z            | 1 ctrl+shift+z 2               | no  |   | BEdR=12
Ctrl+Y                  | 1 ctrl+y 2                     | no  |   | BEdR=12
Alt+letter              | 1 alt+x 2                      | no  |   | BEdR=12
Super+letter            | 1 super+x 2                    | no  |   | BEdR=12
dead key, then e        | 1 dead_acute e                 | yes | 2 | BEdR=12
function key F5         | 1 F5 2                         | no  |   | BEdR=12
Enter on Send           | shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Return   | no | | keys
keypad Enter on Send    | shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab KP_Enter | no | | keys
Space on Send           | shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space    | no | | keys
'

FIELDS=(BEdR BEdG BEdB TEdR TEdG TEdB LEdR LEdG LEdB VEdR VEdG VEdB AEdR AEdG AEdB)
INITIAL=(255 255 255 0 0 0 255 0 0 0 255 0 0 0 255)

# expected_tag FIELD=VALUE...: the tag with these committed values, the rest initial.
expected_tag() {
  local -A v=()
  local i
  for i in "${!FIELDS[@]}"; do v[${FIELDS[i]}]=${INITIAL[i]}; done
  local kv
  for kv in "$@"; do v[${kv%%=*}]=${kv#*=}; done
  local colours=() s
  for s in B T L V A; do
    colours+=("$(printf '%02X%02X%02X' "${v[${s}EdR]}" "${v[${s}EdG]}" "${v[${s}EdB]}")")
  done
  tag "${colours[@]}"
}

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }

# run_row NAME KEYS BOX AFTER COMMITTED: one row; sets PROBLEM to what went wrong, or empty.
run_row() {
  local name=$1 keys_=$2 box=$3 after=$4 committed=$5
  PROBLEM=
  local reset=()
  if [ -z "$PROGRAM_PID" ]; then
    start_program "$program" "$out/keys-$SYSTEM.log"
  else
    click "$(field_x BEdR)" "$(field_y BEdR)"
    reset=(End shift+Home 2 5 5 Tab 2 5 5 shift+Tab)
  fi
  clear_clipboard
  # shellcheck disable=SC2086 # the keys are words
  keys "${reset[@]}" $keys_
  if [ "$box" = yes ]; then
    wait_until window_shown "Input Error" || { PROBLEM="expected the \"Input Error\" box, none came"; return; }
    wait_until has_focus "Input Error" ||
      { PROBLEM="the \"Input Error\" box does not have the keyboard focus (focus: $(focused_title))"; return; }
    keys Return
    wait_until window_gone "Input Error" || { PROBLEM="Enter did not close the \"Input Error\" box"; return; }
    wait_until has_focus Tintwell ||
      { PROBLEM="after the box the main window does not get the focus back (focus: $(focused_title))"; return; }
    # shellcheck disable=SC2086
    [ -z "$after" ] || keys $after
  fi
  if [ "$committed" != keys ]; then
    # Send is pressed only once the keys are through: a box they brought up
    # would show by then and hold the click back.
    click $SEND_X $SEND_Y
    committed=${committed:-BEdR=255}
  fi
  copied_or_box() { clipboard_changed || window_shown "Input Error" || window_shown "Not a Number"; }
  wait_until copied_or_box || { PROBLEM="nothing reached the clipboard within ${E2E_WAIT} s"; return; }
  local title
  for title in "Input Error" "Not a Number"; do
    if window_shown "$title"; then
      PROBLEM="a \"$title\" box came up"
      return
    fi
  done
  local want
  # shellcheck disable=SC2086
  if [ "$committed" = keys ]; then want=$(expected_tag); else want=$(expected_tag $committed); fi
  clipboard_to "$E2E_WORK/seen"
  [ "$(cat "$E2E_WORK/seen")" = "$want" ] || PROBLEM="Send copied $(cat "$E2E_WORK/seen"), expected $want"
}

failed=()
while IFS='|' read -r name keys_ box after committed; do
  name=$(trim "$name")
  [ -n "$name" ] || continue
  run_row "$name" "$(trim "$keys_")" "$(trim "$box")" "$(trim "$after")" "$(trim "$committed")"
  if [ -n "$PROBLEM" ]; then
    shot="$out/failed-keys-$SYSTEM-${name//[^A-Za-z0-9]/_}.png"
    screenshot "$shot" 2>/dev/null || true
    echo "FAIL: $name [$(trim "$keys_")]: $PROBLEM (screen: $shot)"
    failed+=("$name")
    stop_program # the next row starts afresh
  else
    echo "ok: $name [$(trim "$keys_")]"
  fi
done <<<"$table"

[ ${#failed[@]} -eq 0 ] || fail "${#failed[@]} rows failed on $SYSTEM: ${failed[*]}"
echo "ok: every row on $SYSTEM"
