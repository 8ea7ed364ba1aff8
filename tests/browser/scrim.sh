#!/usr/bin/env bash
# The copied CSS of a scrim in a real browser: headless Chromium renders a
# page whose body rule is what Copy as CSS gives with the scrim on, and the
# picture's pixels in its screenshot (no text on them) reach 4.5:1 against
# every word colour.
#
#   scrim.sh SCRIM_PAGE OUT_DIR
set -uo pipefail
source "$(dirname "$0")/lib.sh"
require_chromium
[ $# -eq 2 ] || { echo "usage: scrim.sh SCRIM_PAGE OUT_DIR" >&2; exit 2; }
tool=$1 out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$tool" write "$work" || exit 1
shot=$out/scrim-browser.png
screenshot "$work/page.html" "$shot" 300 300 || { echo "FAIL: no screenshot from chromium"; exit 1; }
QT_QPA_PLATFORM=offscreen "$tool" check "$work" "$shot" || exit 1
echo "ok: every word reads over the picture under the scrim as the browser draws it"
