#!/usr/bin/env bash
# Real double-clicks, on the session's display system, one row each:
#   - in each of the fifteen channel fields: the number is selected (drawn in
#     the selection colour, and a 7 typed then replaces it), no colour chooser;
#   - on the preview background (Panel) and on each sample word: the colour
#     chooser comes up; "#RRGGBB" typed into its HTML field and Enter set the
#     right colour, which Send then shows;
#   - on a picture shown in the preview: nothing comes up.
# Every check reads what the program shows from outside: windows and focus
# from the desktop, the tag through the clipboard, the selection from a
# screenshot.
#
#   clicks.sh PROGRAM TOOLS_DIR OUT_DIR
#
# Every row runs; the script fails at the end if any row failed.
source "$(dirname "$0")/lib.sh"

[ $# -eq 3 ] || fail "usage: clicks.sh PROGRAM TOOLS_DIR OUT_DIR"
program=$1 out=$3
E2E_GRAB=$2/e2e_grab
require_tools
mkdir -p "$out"
log=$out/clicks-$SYSTEM.log

FIELDS=(BEdR BEdG BEdB TEdR TEdG TEdB LEdR LEdG LEdB VEdR VEdG VEdB AEdR AEdG AEdB)
INITIAL=(255 255 255 0 0 0 255 0 0 0 255 0 0 0 255)
declare -A value=()

# fresh: a new program, the model of its values back at the start.
fresh() {
  stop_program
  start_program "$program" "$log"
  local i
  for i in "${!FIELDS[@]}"; do value[${FIELDS[i]}]=${INITIAL[i]}; done
}

# set_slot PREFIX RRGGBB: the model's values of one slot.
set_slot() {
  value[${1}EdR]=$((16#${2:0:2})) value[${1}EdG]=$((16#${2:2:2})) value[${1}EdB]=$((16#${2:4:2}))
}

current_tag() {
  local colours=() s
  for s in B T L V A; do
    colours+=("$(printf '%02X%02X%02X' "${value[${s}EdR]}" "${value[${s}EdG]}" "${value[${s}EdB]}")")
  done
  tag "${colours[@]}"
}

# send_matches: Send copies the tag of the model's values; sets PROBLEM if not.
send_matches() {
  clear_clipboard
  click $SEND_X $SEND_Y
  wait_until clipboard_changed || { PROBLEM="Send put nothing on the clipboard"; return; }
  clipboard_to "$E2E_WORK/seen"
  local want
  want=$(current_tag)
  [ "$(cat "$E2E_WORK/seen")" = "$want" ] || PROBLEM="Send copied $(cat "$E2E_WORK/seen"), expected $want"
}

# another_window_focused: a window other than the main window has the focus; sets OTHER.
another_window_focused() {
  OTHER=$(focused_title 2>/dev/null) && [ -n "$OTHER" ] && [ "$OTHER" != Tintwell ]
}

# The selection colour of the fields, from the palette the program draws with.
SELECTION=${E2E_SELECTION:-308CC6}

field_row() {
  local f=$1 x y
  x=$(field_x "$f") y=$(field_y "$f")
  double_click "$x" "$y"
  # The field is 25 x 19 at 128,18 + row offset of its group.
  local left=$((GROUP_X[${f:0:1}] + 128)) top=$((GROUP_Y[${f:0:1}] + ROW_Y[${f:3:1}]))
  selected() { check_window "$E2E_WORK/field.png" --any "$((left + 2)),$((top + 2)),21,15=$SELECTION"; }
  selected_or_window() { another_window_focused || selected; }
  if ! wait_until selected_or_window; then
    if another_window_focused; then PROBLEM="a window \"$OTHER\" came up"; else
      PROBLEM="no selection drawn in the field: $(cat "$E2E_WORK/grab.err")"
    fi
    return
  fi
  if another_window_focused; then
    PROBLEM="a window \"$OTHER\" came up"
    return
  fi
  keys 7
  value[$f]=7
  send_matches
}

chooser_row() {
  local where=$1 x=$2 y=$3 prefix=$4 colour=$5
  double_click "$x" "$y"
  wait_until another_window_focused || { PROBLEM="no colour chooser came up"; return; }
  # The chooser's HTML field (Alt+H), its text replaced, Enter for OK.
  local chars=() i
  for ((i = 0; i < 6; i++)); do chars+=("${colour:i:1}"); done
  keys alt+h numbersign "${chars[@]}" Return
  wait_until has_focus Tintwell || { PROBLEM="the chooser \"$OTHER\" did not close"; return; }
  set_slot "$prefix" "$colour"
  send_matches
}

picture_row() {
  # Load Picture, the file typed into the dialog's name field.
  click $((440 + 37)) $((220 + 12))
  wait_until another_window_focused || { PROBLEM="Load Picture brought up no dialog"; return; }
  type_path "$picture"
  keys Return
  wait_until has_focus Tintwell || { PROBLEM="the picture dialog \"$OTHER\" did not close"; return; }
  # The screenshot's white preview shows on the Back colour the chooser row set.
  shown() { check_window "$out/clicks-picture-$SYSTEM.png" --any "$((8 + 50)),$((54 + 26)),150,150=FFFFFF"; }
  wait_until shown || { PROBLEM="no picture in the preview: $(cat "$E2E_WORK/grab.err")"; return; }
  # On the picture's white preview (however the picture is placed in its box).
  double_click 90 140
  # Nothing comes up: Send still gets the click and copies the same tag.
  send_matches
  ! another_window_focused || PROBLEM="a window \"$OTHER\" came up"
}

# type_path PATH: the characters of PATH, one key each.
type_path() {
  local i c ks=()
  for ((i = 0; i < ${#1}; i++)); do
    c=${1:i:1}
    case $c in
    /) ks+=(slash) ;; .) ks+=(period) ;; -) ks+=(minus) ;; _) ks+=(underscore) ;;
    *) ks+=("$c") ;;
    esac
  done
  keys "${ks[@]}"
}

# A picture to show: the README's screenshot, copied to a path of small
# letters and digits (a temporary folder's name has capitals, and capitals
# typed through wtype arrive as small letters).
picture=/tmp/tintwell-e2e-$$.png
SCRATCH_FILES+=("$picture")
cp "$(dirname "$0")/../../docs/main-window.png" "$picture" || fail "no picture to load"

rows=()
for f in "${FIELDS[@]}"; do rows+=("field $f"); done
rows+=("chooser Panel 30 80 B 102030")
rows+=("chooser LabelT $((8 + 63 + 15)) $((54 + 184 + 8)) T 405060")
rows+=("chooser LabelL $((8 + 63 + 14)) $((54 + 208 + 8)) L 708090")
rows+=("chooser LabelV $((8 + 143 + 20)) $((54 + 184 + 8)) V A0B0C0")
rows+=("chooser LabelA $((8 + 143 + 20)) $((54 + 208 + 8)) A D0E0F0")
rows+=("picture")

failed=()
fresh
for row in "${rows[@]}"; do
  PROBLEM=
  read -r kind a b c d e <<<"$row"
  case $kind in
  field) field_row "$a" ;;
  chooser) chooser_row "$a" "$b" "$c" "$d" "$e" ;;
  picture) picture_row ;;
  esac
  name="$kind${a:+ $a}"
  if [ -n "$PROBLEM" ]; then
    shot="$out/failed-clicks-$SYSTEM-${name// /_}.png"
    screenshot "$shot" 2>/dev/null || true
    echo "FAIL: double-click, $name: $PROBLEM (screen: $shot)"
    failed+=("$name")
    fresh # the next row starts afresh
  else
    echo "ok: double-click, $name"
  fi
done

[ ${#failed[@]} -eq 0 ] || fail "${#failed[@]} rows failed on $SYSTEM: ${failed[*]}"
echo "ok: every row on $SYSTEM"
