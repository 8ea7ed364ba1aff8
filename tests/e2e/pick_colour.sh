#!/usr/bin/env bash
# The colour chooser's Pick Screen Color on Wayland, through the desktop portal:
# the program talks over a session bus of this test's own to the tests' own
# portal (e2e_portal), or to none. The chooser comes up with a real
# double-click on the preview, gets a colour typed into its HTML field, and
# Alt+P presses Pick Screen Color; the slot's colour is read through Send.
#
#   pick_colour.sh PROGRAM TOOLS_DIR OUT_DIR CASE
#
# CASE is one of
#   pick       the portal picks (0.5, 0.1, 0.9): the chooser shows #801AE6 (each
#              channel rounded, not cut down), its Cancel still changes nothing,
#              and after another pick its OK sets the slot to 801AE6
#   cancel     the user cancels in the portal: the typed colour stays, OK sets it
#   error      the portal answers that the pick failed: the same, with a warning
#   malformed  the portal answers success with a colour of two numbers: the same
#   old        a portal of version 1, without PickColor: no button, never asked
#   absent     no portal on the bus: no button
#   nobus      no session bus at all: no button, and the program starts as ever
# Run through session.sh wayland.
source "$(dirname "$0")/lib.sh"

[ $# -eq 4 ] || fail "usage: pick_colour.sh PROGRAM TOOLS_DIR OUT_DIR CASE"
program=$1 tools=$2 out=$3 case=$4
[ "$SYSTEM" = wayland ] || fail "pick_colour.sh is for Wayland (X11 reads the screen itself)"
require_tools dbus-daemon
mkdir -p "$out"
E2E_GRAB=$tools/e2e_grab E2E_FAILSHOT=$out/failed-pick_colour-$case.png
log=$out/pick_colour-$case.log
portal_log=$out/pick_colour-$case-portal.log
: >"$portal_log"

TYPED=123456
PICKED=801AE6

# start_bus: a session bus of its own (configured as the session's, so that
# nothing on it is started on demand: a portal installed on this machine must
# not answer in the tests' place); sets BUS.
start_bus() {
  dbus-daemon --config-file="$E2E_BUS_CONFIG" --nofork --nopidfile --print-address=3 \
    3>"$E2E_WORK/bus.address" 2>"$E2E_WORK/bus.log" &
  HELPER_PIDS+=($!)
  wait_until test -s "$E2E_WORK/bus.address" ||
    fail "the session bus did not start: $(cat "$E2E_WORK/bus.log")"
  BUS=$(head -n 1 "$E2E_WORK/bus.address")
}

# start_portal ARG...: the tests' portal on the bus, answering as ARG says.
start_portal() {
  DBUS_SESSION_BUS_ADDRESS=$BUS "$tools/e2e_portal" "$@" >"$portal_log" 2>&1 &
  local pid=$!
  HELPER_PIDS+=($pid)
  portal_ready() { grep -qx ready "$portal_log" || ! kill -0 "$pid" 2>/dev/null; }
  wait_until portal_ready && grep -qx ready "$portal_log" ||
    fail "the portal did not start: $(cat "$portal_log")"
}

another_window_focused() {
  OTHER=$(focused_title 2>/dev/null) && [ -n "$OTHER" ] && [ "$OTHER" != Tintwell ]
}

# open_chooser: double-click on the preview's background (Back); the chooser
# comes up with the focus; sets CHOOSER to its title.
open_chooser() {
  double_click 30 80
  wait_until another_window_focused || fail "no colour chooser came up"
  CHOOSER=$OTHER
}

# log_has COUNT PATTERN: the program's log holds at least COUNT lines matching PATTERN.
log_has() { [ "$(grep -c -- "$2" "$log")" -ge "$1" ]; }

# expect_offer yes|no: the program's look at the portal says so.
expect_offer() {
  local verdict='tintwell.portal: screen colour picking \(not \)\?offered'
  wait_until log_has 1 "$verdict" || fail "the program never said whether the portal offers picking: $(cat "$log")"
  local said
  said=$(grep -- "$verdict" "$log")
  case $1 in
  yes) [[ $said == *" offered ("* ]] || fail "expected the portal to offer picking, the program says: $said" ;;
  no) [[ $said == *"not offered"* ]] || fail "expected no picking offered, the program says: $said" ;;
  esac
  echo "ok: $said"
}

# chooser_shows RRGGBB: some pixel of the chooser has this colour (its swatch).
chooser_shows() {
  local x y w h
  read -r x y w h < <(window_geometry "$CHOOSER") || return 1
  screenshot "$out/pick_colour-$case-chooser.png" "$x" "$y" "$w" "$h" &&
    "$E2E_GRAB" --file "$out/pick_colour-$case-chooser.png" --any "0,0,$w,$h=$1" >/dev/null 2>&1
}

# type_colour RRGGBB: into the chooser's HTML field (Alt+H), shown in its swatch.
type_colour() {
  local chars=() i
  for ((i = 0; i < 6; i++)); do chars+=("${1:i:1}"); done
  keys alt+h numbersign "${chars[@]}"
  wait_until chooser_shows "$1" || fail "the chooser does not show the typed #$1"
}

# ok_sets BACK WHAT: OK (Enter) closes the chooser and Send shows Back = BACK.
ok_sets() {
  keys Return
  wait_until has_focus Tintwell || fail "$2: the chooser did not close on Enter"
  send_and_expect "$2" "$(tag "$1" 000000 FF0000 00FF00 0000FF)"
}

start_bus
case $case in
pick) start_portal --colour 0.5,0.1,0.9 ;;
cancel) start_portal --cancel ;;
error) start_portal --error ;;
malformed) start_portal --malformed ;;
old) start_portal --version 1 --colour 0.5,0.1,0.9 ;;
absent) ;;
nobus) BUS=unix:path=$E2E_WORK/no-bus-here ;;
*) fail "unknown case $case" ;;
esac

# Without a bus Qt 6.5 and later keep their own portal query (a watcher with no
# parent) until exit; in a sanitizer build its allocations then get whole
# stacks, so that the suppression naming where Qt makes them finds them.
vars=(DBUS_SESSION_BUS_ADDRESS="$BUS" QT_LOGGING_RULES="tintwell.portal.debug=true")
[ "$case" = nobus ] && [ -n "${ASAN_OPTIONS:-}" ] &&
  vars+=(ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0")
start_program "$program" "$log" "${vars[@]}"

case $case in
pick)
  expect_offer yes
  open_chooser
  type_colour $TYPED
  keys alt+p
  wait_until log_has 1 "tintwell.portal: picked #${PICKED,,}" ||
    fail "the pick did not end with #$PICKED: $(cat "$log"); the portal: $(cat "$portal_log")"
  wait_until chooser_shows $PICKED || fail "the chooser does not show the picked #$PICKED"
  echo "ok: the chooser shows the picked #$PICKED"
  # The chooser's own Cancel: nothing changes.
  keys Escape
  wait_until has_focus Tintwell || fail "the chooser did not close on Escape"
  send_and_expect "Cancel after a pick" "$(tag "${INITIAL_COLOURS[@]}")"
  # Another pick, and OK.
  open_chooser
  keys alt+p
  wait_until log_has 2 "tintwell.portal: picked #${PICKED,,}" || fail "the second pick did not end with #$PICKED: $(cat "$log")"
  wait_until chooser_shows $PICKED || fail "the chooser does not show the picked #$PICKED again"
  ok_sets $PICKED "OK after a pick"
  ;;
cancel | error | malformed)
  expect_offer yes
  open_chooser
  type_colour $TYPED
  keys alt+p
  case $case in
  cancel) ended='tintwell.portal: pick cancelled' ;;
  error) ended='tintwell.portal: picking a screen colour failed: the portal answered 2' ;;
  malformed) ended='tintwell.portal: picking a screen colour failed: the colour has the form (dd)' ;;
  esac
  wait_until log_has 1 "$ended" ||
    fail "the pick did not end with \"$ended\": $(cat "$log"); the portal: $(cat "$portal_log")"
  echo "ok: $ended"
  chooser_shows $TYPED || fail "the chooser no longer shows the typed #$TYPED"
  ok_sets $TYPED "OK after the portal's $case"
  ;;
old | absent | nobus)
  expect_offer no
  open_chooser
  type_colour $TYPED
  # Alt+P reaches no button: nothing is picked, Enter is the chooser's OK.
  keys alt+p
  ok_sets $TYPED "OK after Alt+P without a portal ($case)"
  ! log_has 1 "PickColor" || fail "the program asked the portal to pick: $(cat "$log")"
  ! grep -q PickColor "$portal_log" || fail "the portal was asked to pick: $(cat "$portal_log")"
  ;;
esac

exit_by_button $EXIT_X $EXIT_Y
echo "ok: pick_colour $case"
