# Shared by the end-to-end scripts (sourced, not run): starting the real
# program on the session's display, driving it with real key and mouse events,
# reading the clipboard from another process, and taking screenshots, on both
# display systems (session.sh starts the session and sets E2E_SYSTEM):
#
#   x11      keys and clicks with xdotool (XTEST), the clipboard with xclip,
#            windows and focus from the X server and openbox (xdotool, xwininfo),
#            screenshots with e2e_grab
#   wayland  keys with wtype, clicks with sway's own seat cursor (swaymsg),
#            the clipboard with wl-copy/wl-paste, windows and focus from sway's
#            tree (swaymsg -t get_tree), screenshots with grim
#
# Places are given in pixels of the main window's client area (device pixels);
# keys in X keysym names, with ctrl+, shift+, alt+ and super+ in front of a key
# to hold those down (keys 1 2 BackSpace ctrl+v shift+Tab KP_1 dead_acute e).

set -euo pipefail

# Scratch files of the run (and any file in SCRATCH_FILES); removed at the end,
# when the program and any helper in HELPER_PIDS are killed too, however the
# script ends.
E2E_WORK=$(mktemp -d)
HELPER_PIDS=()
SCRATCH_FILES=()
cleanup() {
  stop_program
  rm -f "${SCRATCH_FILES[@]}"
  local pid
  for pid in "${HELPER_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$E2E_WORK"
}
trap cleanup EXIT

# Seconds any single wait may take before the step counts as failed.
E2E_WAIT=${E2E_WAIT:-15}
SYSTEM=${E2E_SYSTEM:-}

# When a step fails, a screenshot of the whole screen goes to E2E_FAILSHOT.
E2E_FAILSHOT=
E2E_GRAB=
fail() {
  echo "FAIL: $*" >&2
  if [ -n "$E2E_FAILSHOT" ]; then
    screenshot "$E2E_FAILSHOT" 2>/dev/null && echo "screen at the failure: $E2E_FAILSHOT" >&2
  fi
  exit 1
}

step() { echo "-- $*"; }

# require_tools TOOL...: the tools this script needs besides those of its display system.
require_tools() {
  case $SYSTEM in
  x11)
    [ -n "${DISPLAY:-}" ] || fail "no X display; run this through session.sh x11"
    set -- "$@" xdotool xwininfo xprop xclip
    ;;
  wayland)
    [ -n "${WAYLAND_DISPLAY:-}" ] && [ -n "${SWAYSOCK:-}" ] ||
      fail "no Wayland session; run this through session.sh wayland"
    set -- "$@" swaymsg wtype wl-copy wl-paste grim jq
    ;;
  *) fail "E2E_SYSTEM is \"$SYSTEM\"; run this through session.sh x11|wayland" ;;
  esac
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh test installs it)"
  done
}

# wait_until CMD...: runs CMD every 50 ms until it succeeds; false after E2E_WAIT s.
wait_until() {
  local deadline=$((SECONDS + E2E_WAIT))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# --- windows ------------------------------------------------------------------

# sway's windows as lines "name<TAB>x y w h<TAB>focused<TAB>pid", in stacking
# order (the topmost last); x y w h is the client area on the screen. A window
# with a title bar is left out until sway has laid the bar out: in the first
# moments of a new window its rect still spans bar and client (the bar with no
# size yet, or the rect not yet moved below it), so the client is never above
# the bar's lower edge.
sway_windows() {
  swaymsg -t get_tree | jq -r '
    def views: (.nodes[]?, .floating_nodes[]?) | (select(.pid != null), views);
    def top: [.rect.y + .window_rect.y,
              if .border == "normal" then .deco_rect.y + .deco_rect.height else 0 end] | max;
    [views] | .[] | select(.border != "normal" or .deco_rect.height > 0) | "\(.name)\t\(.rect.x + .window_rect.x) \(top) \(.window_rect.width) \(.window_rect.height)\t\(.focused)\t\(.pid)"'
}

# x11_window TITLE: the id of the visible window titled exactly TITLE.
x11_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }

# window_geometry TITLE: "x y w h" of the client area of the window titled TITLE.
window_geometry() {
  case $SYSTEM in
  x11)
    local id info
    id=$(x11_window "$1") && [ -n "$id" ] || return 1
    info=$(xwininfo -id "$id") || return 1
    local x y w h
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    echo "$x $y $w $h"
    ;;
  wayland)
    # Read until two reads 50 ms apart agree: sway lays a new window out in steps.
    local one two tries=100
    one=$(sway_windows | awk -F'\t' -v t="$1" '$1 == t { print $2; exit }')
    [ -n "$one" ] || return 1
    while sleep 0.05 && ((tries-- > 0)); do
      two=$(sway_windows | awk -F'\t' -v t="$1" '$1 == t { print $2; exit }')
      [ -n "$two" ] || return 1
      [ "$one" = "$two" ] && break
      one=$two
    done
    echo "$one"
    ;;
  esac
}

window_shown() { window_geometry "$1" >/dev/null; }
window_gone() { ! window_geometry "$1" >/dev/null 2>&1; }

# focused_title: the title of the window that has the keyboard focus.
focused_title() {
  case $SYSTEM in
  x11)
    local id
    id=$(xdotool getwindowfocus 2>/dev/null) || return 1
    xdotool getwindowname "$id" 2>/dev/null
    ;;
  wayland) sway_windows | awk -F'\t' '$3 == "true" { print $1 }' ;;
  esac
}

has_focus() { [ "$(focused_title 2>/dev/null)" = "$1" ]; }

# stacking: the titles of the program's windows, bottom to top.
stacking() {
  case $SYSTEM in
  x11)
    local id
    for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^[^#]*# //; s/,//g'); do
      xdotool getwindowname "$id" 2>/dev/null || true
    done
    ;;
  wayland) sway_windows | cut -f 1 ;;
  esac
}

# --- the program -----------------------------------------------------------------

# start_program EXE LOGFILE [VAR=VALUE...] [-- ARG...]: starts the program with
# the extra environment and arguments, waits until its main window shows and
# the desktop has given it the keyboard focus; sets PROGRAM_PID and the client
# area WIN_X WIN_Y WIN_W WIN_H.
PROGRAM_PID=
WIN_X= WIN_Y= WIN_W= WIN_H=
start_program() {
  local exe=$1 log=$2
  shift 2
  local vars=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    vars+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  [ -x "$exe" ] || fail "program not found: $exe"
  local platform=xcb
  [ "$SYSTEM" = wayland ] && platform=wayland
  env QT_QPA_PLATFORM=$platform "${vars[@]}" "$exe" "$@" >"$log" 2>&1 &
  PROGRAM_PID=$!
  local deadline=$((SECONDS + E2E_WAIT))
  until has_focus Tintwell; do
    kill -0 "$PROGRAM_PID" 2>/dev/null ||
      fail "the program quit without showing a window titled \"Tintwell\"; its output: $(cat "$log")"
    [ $SECONDS -lt $deadline ] ||
      fail "no focused window titled \"Tintwell\" within ${E2E_WAIT} s (focus: $(focused_title)); program output: $(cat "$log")"
    sleep 0.05
  done
  read -r WIN_X WIN_Y WIN_W WIN_H < <(window_geometry Tintwell) || fail "no geometry of the main window"
}

stop_program() {
  if [ -n "$PROGRAM_PID" ] && kill -0 "$PROGRAM_PID" 2>/dev/null; then
    kill "$PROGRAM_PID" 2>/dev/null || true
    wait "$PROGRAM_PID" 2>/dev/null || true
  fi
  PROGRAM_PID=
}

# exit_by_button X Y: clicks the Exit button at X,Y; the program must end with status 0.
exit_by_button() {
  click "$1" "$2"
  local exited
  exited() { ! kill -0 "$PROGRAM_PID" 2>/dev/null; }
  wait_until exited || fail "the program still runs ${E2E_WAIT} s after a click on Exit"
  local status=0
  wait "$PROGRAM_PID" || status=$?
  PROGRAM_PID=
  [ $status -eq 0 ] || fail "exit status after Exit: expected 0, saw $status"
  echo "ok: Exit, status 0"
}

# --- mouse ---------------------------------------------------------------------

# pointer_at X Y BUTTON_PRESSES: moves the mouse to X,Y of the main window's
# client area and clicks the left button that many times in quick succession.
pointer_at() {
  local x=$((WIN_X + $1)) y=$((WIN_Y + $2)) n=$3
  case $SYSTEM in
  x11)
    # --sync waits for the pointer to move, so it is not asked to move where it is.
    [ "$(xdotool getmouselocation | sed 's/ screen.*//')" = "x:$x y:$y" ] ||
      xdotool mousemove --sync "$x" "$y"
    [ "$n" -eq 0 ] || xdotool click --repeat "$n" --delay 60 1
    ;;
  wayland)
    local cmd="seat seat0 cursor set $x $y" i
    for ((i = 0; i < n; i++)); do
      cmd+="; seat seat0 cursor press button1; seat seat0 cursor release button1"
    done
    swaymsg "$cmd" >/dev/null
    ;;
  esac
}

click() { pointer_at "$1" "$2" 1; }
double_click() { pointer_at "$1" "$2" 2; }

# --- keys ------------------------------------------------------------------------

# keys KEY...: presses and releases each key in turn, in one go, into the
# window that has the keyboard focus.
keys() {
  case $SYSTEM in
  x11)
    local k args=()
    for k in "$@"; do
      # With NumLock on the keypad's keys type digits; xdotool would reach KP_1
      # through Shift, which turns NumLock's digits back into arrows, so it
      # presses the keypad key by its unshifted name.
      case $k in
      KP_0) k=KP_Insert ;; KP_1) k=KP_End ;; KP_2) k=KP_Down ;; KP_3) k=KP_Next ;;
      KP_4) k=KP_Left ;; KP_5) k=KP_Begin ;; KP_6) k=KP_Right ;; KP_7) k=KP_Home ;;
      KP_8) k=KP_Up ;; KP_9) k=KP_Prior ;;
      esac
      args+=("$k")
    done
    xdotool key --delay 40 "${args[@]}"
    ;;
  wayland)
    # Each wtype call is a new keyboard whose keymap reaches the window with its
    # first key, which the window may lose: a bare Shift and a pause go first.
    local k args=(-k Shift_L -s 400)
    for k in "$@"; do
      local mods=() m
      while [[ $k == *+?* ]]; do
        m=${k%%+*}
        k=${k#*+}
        case $m in
        ctrl | shift | alt) mods+=("$m") ;;
        super) mods+=(logo) ;;
        *) fail "keys: unknown modifier $m" ;;
        esac
      done
      for m in "${mods[@]}"; do args+=(-M "$m"); done
      args+=(-k "$k")
      for m in "${mods[@]}"; do args+=(-m "$m"); done
      args+=(-s 40)
    done
    wtype "${args[@]}"
    ;;
  esac
}

# type_digits TEXT: types the characters of TEXT (digits, letters) one key each.
type_digits() {
  local i chars=()
  for ((i = 0; i < ${#1}; i++)); do chars+=("${1:i:1}"); done
  keys "${chars[@]}"
}

# --- screenshots ------------------------------------------------------------------

# screenshot FILE [X Y W H]: the whole screen, or that part of it (screen
# pixels), as PNG.
screenshot() {
  local out=$1
  shift
  case $SYSTEM in
  x11)
    "$E2E_GRAB" --out "$E2E_WORK/screen.png" || return 1
    if [ $# -eq 4 ]; then
      "$E2E_GRAB" --file "$E2E_WORK/screen.png" --crop "$1,$2,$3,$4" --out "$out"
    else
      cp "$E2E_WORK/screen.png" "$out"
    fi
    ;;
  wayland)
    if [ $# -eq 4 ]; then grim -g "$1,$2 ${3}x$4" "$out"; else grim "$out"; fi
    ;;
  esac
}

# window_shot FILE: the main window's client area as PNG.
window_shot() { screenshot "$1" "$WIN_X" "$WIN_Y" "$WIN_W" "$WIN_H"; }

# check_window SHOT CHECK...: takes a fresh window_shot into SHOT and checks
# pixels in it (e2e_grab's --pixel and --any, in client-area pixels).
check_window() {
  local shot=$1
  shift
  window_shot "$shot" && "$E2E_GRAB" --file "$shot" "$@" 2>"$E2E_WORK/grab.err"
}

# --- the clipboard, read from outside -----------------------------------------

CLIP_SENTINEL='e2e: the clipboard before Send'

clipboard_to() {
  case $SYSTEM in
  x11) xclip -selection clipboard -o >"$1" 2>/dev/null ;;
  wayland) wl-paste --no-newline >"$1" 2>/dev/null ;;
  esac
}

clipboard_is() {
  clipboard_to "$E2E_WORK/clip.now" || return 1
  [ "$(cat "$E2E_WORK/clip.now")" = "$1" ]
}
clipboard_is_sentinel() { clipboard_is "$CLIP_SENTINEL"; }
clipboard_changed() { clipboard_to "$E2E_WORK/clip.now" && ! clipboard_is_sentinel; }

# clear_clipboard: another program takes the clipboard and holds a known text,
# so that a later change can only come from Tintwell.
clear_clipboard() {
  case $SYSTEM in
  x11) printf '%s' "$CLIP_SENTINEL" | xclip -selection clipboard -i ;;
  wayland) printf '%s' "$CLIP_SENTINEL" | wl-copy ;;
  esac
  wait_until clipboard_is_sentinel || fail "could not put a text on the clipboard"
}

# show_bytes FILE: the bytes of FILE, one line per line, \r shown, $ at each line end.
show_bytes() { LC_ALL=C sed -n "l 0" "$1"; }

# expect_clipboard WHAT EXPECTED_TEXT: the clipboard holds exactly
# EXPECTED_TEXT, byte for byte.
expect_clipboard() {
  local what=$1 expected=$2 dir=$E2E_WORK
  printf '%s' "$expected" >"$dir/expected"
  clipboard_to "$dir/seen" || : >"$dir/seen"
  if ! cmp -s "$dir/expected" "$dir/seen"; then
    {
      echo "$what: the clipboard does not hold the expected text"
      echo "expected ($(wc -c <"$dir/expected") bytes):"
      show_bytes "$dir/expected"
      echo "seen ($(wc -c <"$dir/seen") bytes):"
      show_bytes "$dir/seen"
    } >&2
    fail "$what"
  fi
  echo "ok: $what"
}

# Places in the client area, at scale 1.
SEND_X=$((8 + 539 + 25)) SEND_Y=$((0 + 20 + 9))
HTML_X=$((8 + 416 + 24)) HTML_Y=$((0 + 9 + 4))
STYLE_X=$((8 + 472 + 24)) STYLE_Y=$((0 + 9 + 4))
EXIT_X=$((520 + 40)) EXIT_Y=$((220 + 38))
declare -A GROUP_X=([B]=272 [T]=272 [L]=272 [V]=440 [A]=440)
declare -A GROUP_Y=([B]=48 [T]=131 [L]=214 [V]=49 [A]=131)
declare -A ROW_Y=([R]=18 [G]=36 [B]=54)

# field_x NAME, field_y NAME: the middle of the channel field NAME (BEdR ... AEdB).
field_x() { echo $((GROUP_X[${1:0:1}] + 128 + 12)); }
field_y() { echo $((GROUP_Y[${1:0:1}] + ROW_Y[${1:3:1}] + 9)); }

# tag BACK TEXT LINK VLINK ALINK: the Body tag for these web colours.
tag() { printf '<Body BgColor="#%s" Text="#%s" Link="#%s" VLink="#%s" ALink="#%s">' "$@"; }
INITIAL_COLOURS=(FFFFFF 000000 FF0000 00FF00 0000FF)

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

# send_and_expect WHAT EXPECTED_TEXT: clicks Send and checks what it copied.
send_and_expect() {
  clear_clipboard
  click $SEND_X $SEND_Y
  wait_until clipboard_changed || fail "$1: Send put nothing on the clipboard within ${E2E_WAIT} s"
  expect_clipboard "$@"
}
