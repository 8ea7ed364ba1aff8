#!/usr/bin/env bash
# A WebP picture in the preview, on the session's display system: an animation given on the
# command line shows its first frame where its canvas puts it (red on the bottom-right quarter,
# the rest transparent over the preview's white background), not its second (green all over).
# The screenshot is saved (picture-webp-SYSTEM.png).
#
#   picture_webp.sh PROGRAM TOOLS_DIR OUT_DIR PICTURE
source "$(dirname "$0")/lib.sh"

[ $# -eq 4 ] || fail "usage: picture_webp.sh PROGRAM TOOLS_DIR OUT_DIR PICTURE"
program=$1 out=$3 picture=$4
E2E_GRAB=$2/e2e_grab
require_tools
mkdir -p "$out"
E2E_FAILSHOT=$out/failed-picture-webp-$SYSTEM.png
[ -f "$picture" ] || fail "no picture: $picture"

step "start with an animated WebP on $SYSTEM"
start_program "$program" "$out/picture-webp-$SYSTEM.log" -- "$picture"

step "its first frame in the preview"
# The preview's picture box at 58,80, at the picture's fitted size: 120 by 80.
x=58 y=80
shot=$out/picture-webp-$SYSTEM.png
first_frame() {
  check_window "$shot" \
    --pixel "$((x + 62)),$((y + 42))=FF0000" --pixel "$((x + 118)),$((y + 78))=FF0000" \
    --pixel "$((x + 30)),$((y + 20))=FFFFFF" --pixel "$((x + 90)),$((y + 20))=FFFFFF" \
    --pixel "$((x + 30)),$((y + 60))=FFFFFF"
}
wait_until first_frame || fail "the first frame is not where its canvas puts it (screenshot: $shot): $(cat "$E2E_WORK/grab.err")"
echo "ok: the first frame on its quarter; screenshot $shot"
stop_program
