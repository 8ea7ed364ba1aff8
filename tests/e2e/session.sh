#!/usr/bin/env bash
# A desktop session of its own for one end-to-end script, on either display
# system, as users have them:
#
#   session.sh x11 TOOLS_DIR SCRIPT ARGS...
#       Xvfb (1280x1024) with the openbox window manager: the manager gives new
#       windows the focus, activates and stacks them and their dialogs. NumLock
#       is on. The server does not reset when its last client leaves (a program
#       connecting just then would be turned away), and key repeat starts only
#       after 30 s (a key that a busy machine holds down between press and
#       release must not type twice).
#   session.sh wayland TOOLS_DIR SCRIPT ARGS...
#       the sway compositor, headless (1280x1024), every window floating as on a
#       stacking desktop; a virtual keyboard and mouse (e2e_wl_seat) make it a
#       seat with both, as a desktop has. Sway refuses to run as real root, so
#       as root it runs in a user namespace of its own.
#
# SCRIPT runs with E2E_SYSTEM set to x11 or wayland and the session's
# variables (DISPLAY, or WAYLAND_DISPLAY and SWAYSOCK); its status is the
# session's. TOOLS_DIR holds e2e_wl_seat. Nothing is skipped: a missing tool fails.
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: session.sh x11|wayland TOOLS_DIR SCRIPT ARGS..." >&2; exit 2; }
system=$1 tools=$2
shift 2
work=$(mktemp -d)
pids=()
finish() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap finish EXIT

die() {
  echo "FAIL: session: $*" >&2
  exit 1
}
need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup.sh test installs it)"
  done
}
# within SECONDS CMD...: runs CMD every 50 ms until it succeeds, at most SECONDS.
within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# A runtime folder of the session's own, as a desktop session has.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A session bus of its own, as every desktop session has one; nothing on it is
# started on demand, so no service of this machine (a portal, the
# accessibility bus) answers in a test.
need dbus-daemon
cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
exec 3>"$work/bus.address"
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile --print-address=3 \
  >"$work/bus.log" 2>&1 &
pids+=($!)
exec 3>&-
within 20 test -s "$work/bus.address" || die "the session bus did not start: $(cat "$work/bus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
# A script that needs a bus of its own starts one from the same configuration.
E2E_BUS_CONFIG=$work/bus.conf
export DBUS_SESSION_BUS_ADDRESS E2E_BUS_CONFIG

case $system in
x11)
  need Xvfb openbox xdotool xprop xset setxkbmap
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -ardelay 30000 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  within 20 test -s "$work/display" || die "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$(head -n 1 "$work/display")
  unset WAYLAND_DISPLAY
  # The us keyboard with dead keys, as many European desktops have it.
  setxkbmap -layout us -variant intl || die "setxkbmap failed"
  HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
  within 20 wm_runs || die "openbox did not start: $(cat "$work/openbox.log")"
  xdotool key Num_Lock
  numlock_on() { xset q | grep -q 'Num Lock: *on'; }
  within 5 numlock_on || die "NumLock does not turn on"
  ;;
wayland)
  need sway swaymsg wtype wl-copy wl-paste grim
  [ -x "$tools/e2e_wl_seat" ] || die "e2e_wl_seat not found in $tools"
  cat >"$work/sway.conf" <<'EOF'
output HEADLESS-1 resolution 1280x1024 position 0 0
xwayland disable
focus_follows_mouse no
for_window [app_id=".*"] floating enable
EOF
  unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
  launch=()
  if [ "$(id -u)" -eq 0 ]; then
    need unshare
    launch=(unshare -U --map-user=1000 --map-group=1000)
  fi
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${launch[@]}" sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
  pids+=($!)
  sway_ready() { ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock && ls "$XDG_RUNTIME_DIR"/wayland-*.lock; }
  within 20 sway_ready || die "sway did not start: $(tail -n 20 "$work/sway.log")"
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -n 1)
  WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-*.lock | head -n 1)" .lock)
  export SWAYSOCK WAYLAND_DISPLAY
  within 20 swaymsg -t get_outputs || die "sway does not answer: $(tail -n 20 "$work/sway.log")"
  "$tools/e2e_wl_seat" >"$work/seat.log" 2>&1 &
  pids+=($!)
  seat_ready() { grep -q ready "$work/seat.log"; }
  within 20 seat_ready || die "no virtual keyboard and mouse: $(cat "$work/seat.log")"
  ;;
*) die "unknown display system: $system (x11 or wayland)" ;;
esac

export E2E_SYSTEM=$system
status=0
"$@" || status=$?
exit $status
