#!/usr/bin/env bash
# The main window at one scale factor, on the session's display system:
#   - it maps under the title "Tintwell" with the focus, its client area
#     606 x 302 times the scale (X11: centred on the 1280x1024 screen, its size
#     fixed by the size hints, so that the window manager neither maximises
#     nor resizes it; Wayland: its app id is the desktop file's name); its
#     colours are painted where they belong;
#     a screenshot is saved (main-window-SYSTEM-SCALE.png);
#   - Load Picture shows a picture in the preview (main-window-SYSTEM-SCALE-picture.png);
#   - at scales 1, 1.5 and 2, F7 opens the Contrast window fully on the screen,
#     at scale 1 beside the main window (X11; on Wayland the compositor places
#     windows, see the README), and a click on the main window brings that
#     above it (contrast-SYSTEM-SCALE.png);
#   - Exit ends the program with status 0.
#
#   window.sh PROGRAM TOOLS_DIR OUT_DIR SCALE
source "$(dirname "$0")/lib.sh"

[ $# -eq 4 ] || fail "usage: window.sh PROGRAM TOOLS_DIR OUT_DIR SCALE"
program=$1 out=$3 scale=$4
E2E_GRAB=$2/e2e_grab
[[ "$scale" =~ ^[1-9](\.[0-9]+)?$ ]] || fail "SCALE must be a number such as 1, 1.25 or 2, not $scale"
require_tools
mkdir -p "$out"
name=$SYSTEM-$scale
E2E_FAILSHOT=$out/failed-window-$name.png
SCREEN_W=1280 SCREEN_H=1024

# s N: N pixels at scale 1 in device pixels (rounded).
s() { awk -v n="$1" -v f="$scale" 'BEGIN { printf "%d", n * f + 0.5 }'; }

step "start at scale $scale on $SYSTEM"
start_program "$program" "$out/tintwell-$name.log" QT_SCALE_FACTOR="$scale"

step "size and place"
near() { [ $(($1 - $2)) -ge -"$3" ] && [ $(($1 - $2)) -le "$3" ]; }
near "$WIN_W" "$(s 606)" 1 && near "$WIN_H" "$(s 302)" 1 ||
  fail "client area: expected $(s 606)x$(s 302), saw ${WIN_W}x$WIN_H"
echo "ok: client area ${WIN_W}x$WIN_H"
[ "$WIN_X" -ge 0 ] && [ "$WIN_Y" -ge 0 ] && [ $((WIN_X + WIN_W)) -le $SCREEN_W ] &&
  [ $((WIN_Y + WIN_H)) -le $SCREEN_H ] || fail "the main window reaches off the screen: $WIN_X,$WIN_Y ${WIN_W}x$WIN_H"
if [ "$SYSTEM" = x11 ]; then
  # Centred; the window manager's title bar may push it down by its height.
  near "$WIN_X" $(((SCREEN_W - WIN_W) / 2)) 2 && near "$WIN_Y" $(((SCREEN_H - WIN_H) / 2)) 40 ||
    fail "place: expected centred on the screen, saw $WIN_X,$WIN_Y"
  id=$(x11_window Tintwell)
  hints=$(xprop -id "$id" WM_NORMAL_HINTS)
  for bound in minimum maximum; do
    grep -q "specified $bound size: $WIN_W by $WIN_H" <<<"$hints" ||
      fail "fixed size: expected a $bound size of $WIN_W by $WIN_H in the size hints, saw: $hints"
  done
  echo "ok: centred at $WIN_X,$WIN_Y; the size hints fix the size"
  # Openbox draws a maximise button on every fixed-size window, an inert one:
  # it grants no maximise or resize action, and a double-click on the title
  # bar (its maximise binding) leaves the window as it was.
  actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS)
  ! grep -qE '_NET_WM_ACTION_(MAXIMIZE|RESIZE)' <<<"$actions" ||
    fail "the window manager may maximise or resize the fixed-size window: $actions"
  read -r _ _ top _ < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  double_click $((WIN_W / 2)) $((-top / 2))
  sleep 1
  read -r x y w h < <(window_geometry Tintwell)
  [ "$x,$y ${w}x$h" = "$WIN_X,$WIN_Y ${WIN_W}x$WIN_H" ] ||
    fail "a double-click on the title bar changed the window: $WIN_X,$WIN_Y ${WIN_W}x$WIN_H -> $x,$y ${w}x$h"
  echo "ok: neither maximised nor resized by the window manager"
else
  # The compositor finds the desktop entry, and with it the icon, by the app id.
  app_id=$(swaymsg -t get_tree | jq -r '.. | objects | select(.name? == "Tintwell" and .pid != null) | .app_id')
  [ "$app_id" = io.github.tintwell.Tintwell ] ||
    fail "app id: expected io.github.tintwell.Tintwell (the desktop file's name), saw \"$app_id\""
  echo "ok: app id $app_id"
fi

step "painted colours"
shot=$out/main-window-$name.png
checks=(
  --pixel "$(s 3),$(s 150)=000000"                                  # window background
  --pixel "$(s 30),$(s 80)=FFFFFF"                                  # preview panel
  --any "$(s 71),$(s 238),$(s 35),$(s 16)=000000"                   # LabelT
  --any "$(s 71),$(s 262),$(s 32),$(s 16)=FF0000"                   # LabelL
  --any "$(s 151),$(s 238),$(s 43),$(s 16)=00FF00"                  # LabelV
  --any "$(s 151),$(s 262),$(s 43),$(s 16)=0000FF"                  # LabelA
  --any "$(s 282),$(s 68),$(s 10),$(s 13)=FF0000"                   # R of BackG
  --any "$(s 282),$(s 86),$(s 11),$(s 13)=008000"                   # G of BackG
  --any "$(s 282),$(s 104),$(s 10),$(s 13)=0000FF"                  # B of BackG
  --any "$(s 16),$(s 20),$(s 529),$(s 19)=FFFFDC"                   # EditHTML's tooltip colour
)
painted() { check_window "$shot" "${checks[@]}"; }
wait_until painted || fail "the painted window (screenshot: $shot): $(cat "$E2E_WORK/grab.err")"
echo "ok: colours; screenshot $shot"

step "a picture in the preview"
# The README's screenshot, from a path of small letters and digits (capitals
# typed through wtype arrive as small letters).
picture=/tmp/tintwell-e2e-$$.png
SCRATCH_FILES+=("$picture")
cp "$(dirname "$0")/../../docs/main-window.png" "$picture" || fail "no picture to load"
other_window() { OTHER=$(focused_title 2>/dev/null) && [ -n "$OTHER" ] && [ "$OTHER" != Tintwell ]; }
click "$(s 477)" "$(s 232)" # Load Picture
wait_until other_window || fail "Load Picture brought up no dialog"
chars=()
for ((i = 0; i < ${#picture}; i++)); do
  c=${picture:i:1}
  case $c in /) c=slash ;; .) c=period ;; -) c=minus ;; esac
  chars+=("$c")
done
keys "${chars[@]}" Return
wait_until has_focus Tintwell || fail "the picture dialog \"$OTHER\" did not close"
pictured=$out/main-window-$name-picture.png
loaded() { check_window "$pictured" --changed "$(s 58),$(s 80),$(s 150),$(s 150)=$shot"; }
wait_until loaded || fail "no picture in the preview (screenshot: $pictured): $(cat "$E2E_WORK/grab.err")"
echo "ok: picture shown; screenshot $pictured"

case $scale in
1 | 1.5 | 2)
  step "the Contrast window"
  keys F7
  wait_until window_shown Contrast || fail "F7 brought up no window titled \"Contrast\""
  # The whole window, its title bar too, lies on the screen.
  frame() {
    case $SYSTEM in
    x11)
      local id left right top bottom
      id=$(x11_window Contrast)
      read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
      read -r x y w h < <(window_geometry Contrast)
      echo $((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))
      ;;
    wayland)
      swaymsg -t get_tree | jq -r '.. | objects | select(.name? == "Contrast" and .pid != null)
        | "\(.rect.x) \(.rect.y - .deco_rect.height) \(.rect.width) \(.rect.height + .deco_rect.height)"'
      ;;
    esac
  }
  frame_known() { [ -n "$(frame)" ]; }
  wait_until frame_known || fail "no frame of the Contrast window"
  read -r cx cy cw ch < <(frame)
  echo "Contrast window: ${cw}x$ch at $cx,$cy; main window: ${WIN_W}x$WIN_H at $WIN_X,$WIN_Y"
  [ "$cx" -ge 0 ] && [ "$cy" -ge 0 ] && [ $((cx + cw)) -le $SCREEN_W ] && [ $((cy + ch)) -le $SCREEN_H ] ||
    fail "the Contrast window (${cw}x$ch at $cx,$cy) reaches off the ${SCREEN_W}x$SCREEN_H screen"
  echo "ok: the Contrast window lies on the screen"
  if [ "$SYSTEM" = x11 ] && [ "$scale" = 1 ]; then
    [ $((cx + cw)) -le "$WIN_X" ] || [ "$cx" -ge $((WIN_X + WIN_W)) ] ||
      fail "at scale 1 the Contrast window (${cw}x$ch at $cx,$cy) covers the main window"
    echo "ok: beside the main window"
  fi
  screenshot "$out/contrast-$name.png"
  # A click on the main window's background where the Contrast window does not
  # cover it: left edge, the gap beside the preview, the gap between the groups.
  clicked=
  for x in 3 264 436; do
    px=$((WIN_X + $(s "$x"))) py=$((WIN_Y + $(s 150)))
    if [ "$px" -lt "$cx" ] || [ "$px" -ge $((cx + cw)) ] || [ "$py" -lt "$cy" ] || [ "$py" -ge $((cy + ch)) ]; then
      click "$(s "$x")" "$(s 150)"
      clicked=$x
      break
    fi
  done
  [ -n "$clicked" ] || fail "the Contrast window covers every bare spot of the main window"
  on_top() { [ "$(stacking | grep -E '^(Tintwell|Contrast)$' | tail -n 1)" = Tintwell ]; }
  wait_until on_top || fail "a click on the main window leaves the Contrast window above it (bottom to top: $(stacking | tr '\n' ' '))"
  echo "ok: a click on the main window brings it above the Contrast window"
  ;;
esac

step "Exit ends the program"
exit_by_button "$(s 560)" "$(s 258)"
