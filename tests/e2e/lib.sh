# Shared by the end-to-end scripts (sourced, not run): starting the real
# program on the current X display, driving it with real key and mouse events
# (xdotool), reading the clipboard from another process (xclip), and grabbing
# the screen (e2e_grab).
#
# The scripts run under xvfb-run, a bare X server without a window manager.
# Where a desktop's window manager would hand the keyboard focus to a window
# (a new window, or the main window once a dialog closes), focus_window does it.
# The server should start as tests/e2e/CMakeLists.txt starts it: with -noreset,
# or a program connecting just as the last client leaves may be turned away, and
# with key repeat held off (-ardelay 30000), or a press held long on a busy
# machine types twice.

set -euo pipefail

# Scratch files of the run; removed at the end, when the program and any
# helper in HELPER_PIDS are killed too, however the script ends.
E2E_WORK=$(mktemp -d)
HELPER_PIDS=()
cleanup() {
  stop_program
  local pid
  for pid in "${HELPER_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$E2E_WORK"
}
trap cleanup EXIT

# Seconds any single wait may take before the step counts as failed.
E2E_WAIT=${E2E_WAIT:-15}

# When a step fails, a screenshot of the whole screen goes to E2E_FAILSHOT.
E2E_FAILSHOT=
E2E_GRAB=
fail() {
  echo "FAIL: $*" >&2
  if [ -n "$E2E_FAILSHOT" ] && [ -n "$E2E_GRAB" ] && [ -n "${DISPLAY:-}" ]; then
    "$E2E_GRAB" --out "$E2E_FAILSHOT" 2>/dev/null && echo "screen at the failure: $E2E_FAILSHOT" >&2
  fi
  exit 1
}

step() { echo "-- $*"; }

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh test installs it)"
  done
  [ -n "${DISPLAY:-}" ] || fail "no X display; run this through xvfb-run"
}

# wait_until CMD...: runs CMD every 50 ms until it succeeds; false after E2E_WAIT s.
wait_until() {
  local deadline=$((SECONDS + E2E_WAIT))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# start_program EXE LOGFILE [VAR=VALUE...] [-- ARG...]: starts the program
# with the extra environment and arguments, waits for its main window, sets
# PROGRAM_PID and WIN.
PROGRAM_PID=
WIN=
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
  env QT_QPA_PLATFORM=xcb "${vars[@]}" "$exe" "$@" >"$log" 2>&1 &
  PROGRAM_PID=$!
  local deadline=$((SECONDS + E2E_WAIT))
  until WIN=$(xdotool search --onlyvisible --name '^Tintwell$' 2>/dev/null | head -n 1) &&
    [ -n "$WIN" ]; do
    kill -0 "$PROGRAM_PID" 2>/dev/null ||
      fail "the program quit without showing a window titled \"Tintwell\"; its output: $(cat "$log")"
    [ $SECONDS -lt $deadline ] ||
      fail "no window titled \"Tintwell\" within ${E2E_WAIT} s; program output: $(cat "$log")"
    sleep 0.05
  done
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

focused_window() { xdotool getwindowfocus 2>/dev/null; }

has_focus() { [ "$(focused_window)" = "$1" ]; }

# focus_window ID: gives the window the keyboard focus, as a window manager would.
focus_window() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  wait_until has_focus "$1" || fail "window $1 does not take the keyboard focus (focus is on $(focused_window))"
}

# click X Y: one left click at X,Y of the main window's client area.
click() {
  xdotool mousemove --window "$WIN" --sync "$1" "$2" click 1
}

# Keys and text go to the window that has the keyboard focus.
keys() { xdotool key --delay 30 "$@"; }
type_text() { xdotool type --delay 30 -- "$1"; }

# --- the clipboard, read from outside -----------------------------------------

CLIP_SENTINEL='e2e: the clipboard before Send'

clipboard_to() { xclip -selection clipboard -o >"$1" 2>/dev/null; }

clipboard_is_sentinel() {
  local now
  now=$(xclip -selection clipboard -o 2>/dev/null) || return 1
  [ "$now" = "$CLIP_SENTINEL" ]
}

clipboard_changed() {
  local now
  now=$(xclip -selection clipboard -o 2>/dev/null) || return 1
  [ "$now" != "$CLIP_SENTINEL" ]
}

# clear_clipboard: another program (xclip) takes the clipboard and holds a
# known text, so that a later change can only come from Tintwell.
clear_clipboard() {
  printf '%s' "$CLIP_SENTINEL" | xclip -selection clipboard -i
  wait_until clipboard_is_sentinel || fail "xclip could not take the clipboard"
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

# send_and_expect WHAT EXPECTED_TEXT: clicks Send and checks what it copied.
SEND_X=$((8 + 539 + 25))
SEND_Y=$((0 + 20 + 9))
send_and_expect() {
  clear_clipboard
  click $SEND_X $SEND_Y
  wait_until clipboard_changed || fail "$1: Send put nothing on the clipboard within ${E2E_WAIT} s"
  expect_clipboard "$@"
}
