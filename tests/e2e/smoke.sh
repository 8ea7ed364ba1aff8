#!/usr/bin/env bash
# The real program on a real X display: its main window maps under the title
# "Tintwell" with a fixed client area of 606 x 302 (times the scale factor),
# centred on the screen, painted in its colours; a screenshot of it is saved;
# Exit ends the program with status 0.
#
#   smoke.sh PROGRAM TOOLS_DIR OUT_DIR [SCALE]
#
# PROGRAM is the tintwell executable, TOOLS_DIR holds e2e_grab, OUT_DIR where the
# screenshot (main-window.png, or main-window-x2.png at scale 2) and the
# program's output go. SCALE (default 1) is passed as QT_SCALE_FACTOR.
source "$(dirname "$0")/lib.sh"

[ $# -ge 3 ] || fail "usage: smoke.sh PROGRAM TOOLS_DIR OUT_DIR [SCALE]"
program=$1 grab=$2/e2e_grab out=$3 scale=${4:-1}
[[ "$scale" =~ ^[1-9]$ ]] || fail "SCALE must be a whole number from 1 to 9, not $scale"
require_tools xdotool xwininfo xprop
mkdir -p "$out"
suffix=
[ "$scale" = 1 ] || suffix=-x$scale
shot=$out/main-window$suffix.png
E2E_GRAB=$grab E2E_FAILSHOT=$out/failed-smoke$suffix.png

# s N: N client-area pixels in device pixels.
s() { echo $(($1 * scale)); }

step "start at scale $scale"
start_program "$program" "$out/tintwell$suffix.log" QT_SCALE_FACTOR="$scale"

step "window $WIN: size, place and size hints"
info=$(xwininfo -id "$WIN")
field() { sed -n "s/^ *$1: *//p" <<<"$info" | head -n 1; }
root=$(xwininfo -root)
root_w=$(sed -n 's/^ *Width: *//p' <<<"$root")
root_h=$(sed -n 's/^ *Height: *//p' <<<"$root")
w=$(field Width) h=$(field Height) x=$(field "Absolute upper-left X") y=$(field "Absolute upper-left Y")
[ "$(field "Map State")" = IsViewable ] || fail "map state: expected IsViewable, saw $(field "Map State")"
[ "$w"x"$h" = "$(s 606)x$(s 302)" ] || fail "client area: expected $(s 606)x$(s 302), saw ${w}x$h"
echo "ok: client area ${w}x$h"
want_x=$(((root_w - w) / 2)) want_y=$(((root_h - h) / 2))
if [ $((x - want_x)) -lt -"$scale" ] || [ $((x - want_x)) -gt "$scale" ] ||
  [ $((y - want_y)) -lt -"$scale" ] || [ $((y - want_y)) -gt "$scale" ]; then
  fail "place: expected centred on the ${root_w}x$root_h screen at $want_x,$want_y, saw $x,$y"
fi
echo "ok: centred at $x,$y"
hints=$(xprop -id "$WIN" WM_NORMAL_HINTS)
for bound in minimum maximum; do
  grep -q "specified $bound size: $w by $h" <<<"$hints" ||
    fail "fixed size: expected a $bound size of $w by $h in the size hints, saw: $hints"
done
echo "ok: the size hints fix the size at ${w}x$h"

# The colours of a painted window: black window, white preview with the four
# sample words in their colours, the channel letters, the tag field in the
# tooltip colour.
step "painted colours"
checks=(
  --pixel "$(s 3),$(s 150)=000000"                           # window background
  --pixel "$(s 30),$(s 80)=FFFFFF"                           # preview panel
  --any "$(s 71),$(s 238),$(s 35),$(s 16)=000000"            # LabelT
  --any "$(s 71),$(s 262),$(s 32),$(s 16)=FF0000"            # LabelL
  --any "$(s 151),$(s 238),$(s 43),$(s 16)=00FF00"           # LabelV
  --any "$(s 151),$(s 262),$(s 43),$(s 16)=0000FF"           # LabelA
  --any "$(s 282),$(s 68),$(s 10),$(s 13)=FF0000"            # R of BackG
  --any "$(s 282),$(s 86),$(s 11),$(s 13)=008000"            # G of BackG
  --any "$(s 282),$(s 104),$(s 10),$(s 13)=0000FF"           # B of BackG
  --any "$(s 16),$(s 20),$(s 529),$(s 19)=FFFFDC"            # EditHTML's tooltip colour
)
grabbed() { "$grab" --window "$WIN" --out "$shot" "${checks[@]}" 2>"$E2E_WORK/grab.err"; }
wait_until grabbed || fail "the painted window (screenshot: $shot): $(cat "$E2E_WORK/grab.err")"
echo "ok: colours; screenshot $shot"

step "Exit ends the program"
exit_by_button "$(s 560)" "$(s 258)"
