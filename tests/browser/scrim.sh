#!/usr/bin/env bash
# The copied CSS of a scrim in a real browser: headless Chromium renders a
# page whose body rule is what Copy as CSS gives with the scrim on, and the
# picture's pixels in its screenshot (no text on them) reach 4.5:1 against
# every word colour.
#
#   scrim.sh SCRIM_PAGE CHROMIUM OUT_DIR
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: scrim.sh SCRIM_PAGE CHROMIUM OUT_DIR" >&2; exit 2; }
tool=$1 chromium=$2 out=$3
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/page" "$work/profile"
QT_QPA_PLATFORM=offscreen "$tool" write "$work/page"
shot=$out/scrim-browser.png
rm -f "$shot"
timeout 120 "$chromium" --headless=new --no-sandbox --disable-gpu --disable-background-networking \
  --disable-component-update --disable-sync --no-first-run --user-data-dir="$work/profile" \
  --force-color-profile=srgb --hide-scrollbars --window-size=300,300 \
  --screenshot="$shot" "file://$work/page/page.html" >"$work/chromium.log" 2>&1 ||
  { echo "FAIL: chromium: $(tail -n 5 "$work/chromium.log")" >&2; exit 1; }
[ -s "$shot" ] || { echo "FAIL: no screenshot from chromium" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen "$tool" check "$work/page" "$shot"
echo "ok: every word reads over the picture under the scrim as the browser draws it"
